/*
 * Keeps one handle, with null for nothing held; a move empties the source, so the object passed on
 * is not deleted twice.
 */
#pragma once
// Sole ownership of a GDI object (a brush, a font): deleted when the owner goes away.

#include <windows.h>

#include <utility>

namespace mvs {

template <class Handle>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(Handle handle) noexcept : handle_(handle) {}
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    GdiObject(GdiObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    GdiObject& operator=(GdiObject&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.handle_, nullptr));
        }
        return *this;
    }
    ~GdiObject() { reset(); }

    [[nodiscard]] Handle get() const noexcept { return handle_; }
    // Deletes the held object before storing the new handle, so the two must differ. The old
    // object must not be selected into a device context at that moment, or DeleteObject fails.
    void reset(Handle handle = nullptr) noexcept {
        if (handle_ != nullptr) {
            ::DeleteObject(handle_);
        }
        handle_ = handle;
    }

private:
    Handle handle_ = nullptr;
};

using Brush = GdiObject<HBRUSH>;
using Font = GdiObject<HFONT>;

}  // namespace mvs
