#pragma once

#include <memory>

namespace vyn {

/// The base of a model's parts made on first use (see `ModelPart`).
struct ModelPartBase {
    virtual ~ModelPartBase() = default;
};

/// A part of a model made the first time it is written: it holds the attribute slots most models never
/// set, so a model that sets none of them holds one pointer instead of them all. `T` derives from
/// `ModelPartBase` and may be incomplete where the model is declared; `get` and `read` are used only
/// where it is complete.
template <class T> class ModelPart {
public:
    /// Whether the part was made.
    explicit operator bool() const { return m_part != nullptr; }
    /// The part, made now when absent.
    T& get() {
        if (!m_part)
            m_part = std::make_unique<T>();
        return static_cast<T&>(*m_part);
    }
    /// The part, or a part with every slot empty while none was made (nothing is made by reading).
    const T& read() const {
        static const T none;
        return m_part ? static_cast<const T&>(*m_part) : none;
    }

    /// The slot `member` to write a value to, or null when the value is none and the slot is empty:
    /// such a write makes nothing, not even the part.
    template <class S> S* slotFor(S T::*member, bool none) {
        if (none && !(read().*member))
            return nullptr;
        return &(get().*member);
    }

private:
    std::unique_ptr<ModelPartBase> m_part;
};

} // namespace vyn
