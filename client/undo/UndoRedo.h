#pragma once
// What can be undone and redone: an editing component that shows its edits at once and sends
// them later, and the coordinator that steps through several of them.
class iUndoRedo
{
public:
    virtual ~iUndoRedo() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void Apply() = 0;
    virtual void Cancel() = 0;
    virtual bool GetCanUndo() const = 0;
    virtual bool GetCanRedo() const = 0;
};
