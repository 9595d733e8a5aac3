#pragma once
// Errors travel through streams as std::exception_ptr. RxError is what the
// library itself raises; errorAs/errorIs match an error by its C++ type.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform::rx {

class RxError : public std::runtime_error {
public:
    enum class Kind { noElements, moreThanOneElement, timeout, disposed };
    explicit RxError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The error as E when it is one (or derives from one), else nothing.
template <class E>
std::optional<E> errorAs(const std::exception_ptr& error) {
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

template <class E>
bool errorIs(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

bool isRxError(const std::exception_ptr& error, RxError::Kind kind);
// what() of a std::exception, else "unknown error".
std::string errorMessage(const std::exception_ptr& error);

}  // namespace platform::rx
