// A callback of two words: a context and a function. It owns nothing and never allocates.
#pragma once

#include <type_traits>
#include <utility>

namespace TamUtils {

template <class Signature>
class Delegate;

template <class Result, class... Args>
class Delegate<Result(Args...)> {
public:
    using Function = Result (*)(void* context, Args...);

    /// An empty delegate, which tests false and must not be called.
    constexpr Delegate() = default;
    constexpr Delegate(void* context, Function function) : m_context(context), m_function(function) {}

    /// Refers to a lambda or other function object, which must outlive the delegate.
    /// A temporary one is fine as an argument, but not for a delegate that is kept.
    template <class Callable, class Object = std::remove_reference_t<Callable>>
    requires(std::is_class_v<Object> && !std::is_base_of_v<Delegate, Object> &&
             std::is_invocable_r_v<Result, Object&, Args...>) Delegate(Callable&& callable)
        : m_context(ContextOf(callable)), m_function(&CallObject<Object>) {}

    /// Calls `Method` on `object`, which must outlive the delegate: `Delegate<...>::Bind<&Filter::OnColor>(*this)`.
    template <auto Method, class Object>
    static Delegate Bind(Object& object) {
        return Delegate(ContextOf(object), &CallMethod<Method, Object>);
    }

    explicit operator bool() const { return m_function != nullptr; }
    Result operator()(Args... args) const { return m_function(m_context, std::forward<Args>(args)...); }

private:
    static void* ContextOf(const auto& object) { return const_cast<void*>(static_cast<const void*>(&object)); }

    template <class Object>
    static Result CallObject(void* context, Args... args) {
        return static_cast<Result>((*static_cast<Object*>(context))(std::forward<Args>(args)...));
    }

    template <auto Method, class Object>
    static Result CallMethod(void* context, Args... args) {
        return static_cast<Result>((static_cast<Object*>(context)->*Method)(std::forward<Args>(args)...));
    }

    void* m_context = nullptr;
    Function m_function = nullptr;
};

}  // namespace TamUtils
