/*
 * Converts a database timestamp to a property-list date and back through a count of microseconds
 * since the epoch, keeping the decoded nanoseconds from ever being negative.
 */
#pragma once
// Property-list coding of database timestamps: the property list's date,
// which keeps microseconds (finer parts are dropped).

#include "platform/docdb/Timestamp.h"
#include "platform/plist/Coding.h"

template <>
struct platform::plist::Coding<platform::docdb::Timestamp> {
  static Value encode(const platform::docdb::Timestamp& t) {
    return Value(Date(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::seconds(t.seconds()) +
                                                                            std::chrono::nanoseconds(t.nanoseconds()))));
  }
  static platform::docdb::Timestamp decode(const Value& v) {
    const Date* d = v.asDate();
    if (!d) throwTypeMismatch("date", v);
    const auto us = d->time_since_epoch().count();
    auto seconds = us / 1'000'000;
    auto micros = us % 1'000'000;
    // Division truncates toward zero: -1 µs first gives 0 s and -1 µs, then -1 s and 999,999 µs,
    // hence 999,999,000 ns.
    if (micros < 0) {
      micros += 1'000'000;
      --seconds;
    }
    return platform::docdb::Timestamp(seconds, static_cast<std::int32_t>(micros * 1000));
  }
};
