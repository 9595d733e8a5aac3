#include "Tavrine/modules/auth/provider/AuthTypes.h"

#include "Tavrine/modules/auth/provider/AuthenticatorImpl.h"

namespace tavrine {

template class AuthenticatorImpl<AuthTypes>;

}  // namespace tavrine
