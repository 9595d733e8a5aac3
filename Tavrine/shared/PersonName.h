#pragma once
// A person's name as the user's locale writes it. ICU 72 (Debian 12) has no
// person-name formatter yet, so the order is the locale's: family name first
// for Japanese, Chinese, Korean, Hungarian and Vietnamese, given name first
// otherwise. Names written in Han, kana or Hangul run together ("山田太郎");
// others are joined by a space. Safe from any thread.

#include <string>

namespace tavrine {

// One part alone when the other is empty; "" for neither. `localeId` (ICU form,
// "ja_JP") empty: the process's default locale.
std::string personDisplayName(const std::string& firstName, const std::string& lastName,
                              const std::string& localeId = {});

}  // namespace tavrine
