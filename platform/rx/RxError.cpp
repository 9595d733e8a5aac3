/*
 * Gives the library's own errors their texts and inspects errors held in exception pointers, where
 * a null pointer counts as no error.
 */
#include "platform/rx/RxError.h"

namespace platform::rx {

namespace {
const char* describe(RxError::Kind kind) {
    switch (kind) {
        case RxError::Kind::noElements: return "sequence contains no elements";
        case RxError::Kind::moreThanOneElement: return "sequence contains more than one element";
        case RxError::Kind::timeout: return "sequence timed out";
        case RxError::Kind::disposed: return "object was already disposed";
    }
    // Reached only by a value outside the enum; without a default label, compilers can warn about
    // a Kind that has no case.
    return "rx error";
}
}  // namespace

RxError::RxError(Kind kind) : std::runtime_error(describe(kind)), kind_(kind) {}

bool isRxError(const std::exception_ptr& error, RxError::Kind kind) {
    auto e = errorAs<RxError>(error);
    return e && e->kind() == kind;
}

std::string errorMessage(const std::exception_ptr& error) {
    // Rethrowing a null exception_ptr is undefined, so null has to be answered first.
    if (!error) {
        return "no error";
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

}  // namespace platform::rx
