#pragma once
// The base of every object that is handed to a receiver of the asynchronous dispatcher, freed
// later through AsynchronousFree, or stored in an owning container: whoever ends up owning it
// deletes it through this base, so the destructor is virtual.
class TVmrObject
{
public:
    TVmrObject() = default;
    TVmrObject(const TVmrObject &) = delete;
    TVmrObject &operator=(const TVmrObject &) = delete;
    virtual ~TVmrObject() = default;
};
