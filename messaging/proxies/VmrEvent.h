#pragma once
// An event property of a non-visual object: one handler at most, assigned by its owner; firing
// an unassigned event does nothing.
#include <functional>
#include <utility>

template<typename... Args> class TVmrEvent
{
public:
    using Handler = std::function<void(Args...)>;

    TVmrEvent &operator=(Handler handler)
    {
        m_handler = std::move(handler);
        return *this;
    }
    explicit operator bool() const { return bool(m_handler); }
    void operator()(Args... args) const
    {
        if (m_handler)
            m_handler(args...);
    }

private:
    Handler m_handler;
};

// Binds an event to a method of an object; the object must outlive the binding.
template<typename... Args, typename T, typename Base>
void bindEvent(TVmrEvent<Args...> &event, T *object, void (Base::*method)(Args...))
{
    event = [object, method](Args... args) { (object->*method)(args...); };
}
