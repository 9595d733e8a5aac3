#include "Tavrine/ui_kit/forms/CellKinds.h"

#include <gtest/gtest.h>

#include <QtGlobal>
#include <string>
#include <type_traits>
#include <vector>

using namespace tavrine;
namespace ui = platform::ui;

namespace {

struct KindItem {
  std::string what;
  bool operator==(const KindItem&) const = default;
};

struct CellKindsLog {
  std::vector<std::string> calls;
};

class KindTextCell : public ui::CollectionViewCell {};
class KindWideTextCell : public KindTextCell {};
class KindOtherCell : public ui::CollectionViewCell {};

struct KindListener {
  virtual ~KindListener() = default;
};
struct KindOwner : KindListener {};
struct KindStranger {
  virtual ~KindStranger() = default;
};

}  // namespace

template <>
struct std::hash<KindItem> {
  std::size_t operator()(const KindItem& s) const noexcept { return std::hash<std::string>()(s.what); }
};

namespace {

auto loggingBinding(CellKindsLog& log, std::string name) {
  return [&log, name](auto&, const auto& model) {
    if constexpr (requires { model.what; }) {
      log.calls.push_back(name + ":" + model.what);
    } else if constexpr (std::is_same_v<std::decay_t<decltype(model)>, std::string>) {
      log.calls.push_back(name + ":" + model);
    } else {
      log.calls.push_back(name + ":" + std::to_string(model));
    }
  };
}

TEST(CellKinds, TheFirstBoundTypeOfTheCellDecidesAndItsItemPicksTheBinding) {
  struct Case {
    const char* name;
    bool wide;
    ui::AnyHashable item;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"text item", false, ui::AnyHashable(KindItem{"a"}), {"text:a"}},
      {"the second item of the same type", false, ui::AnyHashable(7), {"number:7"}},
      {"a derived cell takes its base's binding", true, ui::AnyHashable(KindItem{"b"}), {"text:b"}},
      {"a derived cell keeps to the type that decided", true, ui::AnyHashable(7), {"number:7"}},
      {"an item of a later type's binding is not taken", true, ui::AnyHashable(std::string("x")), {}},
      {"an item no binding of its type shows is left alone", false, ui::AnyHashable(std::string("x")), {}},
  };
  for (const auto& c : cases) {
    CellKindsLog log;
    KindTextCell plain;
    KindWideTextCell wide;
    ui::CollectionViewCell& cell = c.wide ? static_cast<ui::CollectionViewCell&>(wide) : plain;
    const bool bound = configureBoundCell(cell, c.item, cellBinding<KindTextCell, KindItem>(loggingBinding(log, "text")),
                                          cellBinding<KindOtherCell, KindItem>(loggingBinding(log, "other")),
                                          cellBinding<KindWideTextCell, std::string>(loggingBinding(log, "wide")),
                                          cellBinding<KindTextCell, int>(loggingBinding(log, "number")));
    EXPECT_TRUE(bound) << c.name;
    EXPECT_EQ(log.calls, c.calls) << c.name;
  }
}

TEST(CellKinds, ACellOfNoBoundTypeIsLeftForTheCaller) {
  CellKindsLog log;
  KindOtherCell cell;
  EXPECT_FALSE(configureBoundCell(cell, ui::AnyHashable(KindItem{"a"}), cellBinding<KindTextCell, KindItem>(loggingBinding(log, "t"))));
  EXPECT_TRUE(log.calls.empty());
}

std::vector<std::string>* heardWarnings = nullptr;

TEST(CellKinds, DebugBuildsReportACellNoBindingFitsAndNothingElse) {
#ifdef NDEBUG
  GTEST_SKIP() << "reported in debug builds only";
#endif
  std::vector<std::string> warnings;
  heardWarnings = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg && heardWarnings) heardWarnings->push_back(text.toStdString());
  });
  CellKindsLog log;
  KindOtherCell other;
  KindTextCell text;
  const auto bindings = cellBinding<KindTextCell, KindItem>(loggingBinding(log, "t"));
  configureBoundCell(text, ui::AnyHashable(KindItem{"a"}), bindings);
  configureBoundCell(text, ui::AnyHashable(7), bindings);  // its kind is bound: an item it does not show is no gap
  EXPECT_TRUE(warnings.empty());
  configureBoundCell(other, ui::AnyHashable(KindItem{"a"}), bindings);
  qInstallMessageHandler(previous);
  heardWarnings = nullptr;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("KindOtherCell"), std::string::npos) << warnings[0];
}

TEST(CellKinds, ABindingWithoutItemTypeTakesAnyItem) {
  int calls = 0;
  KindTextCell cell;
  EXPECT_TRUE(configureBoundCell(cell, ui::AnyHashable(), cellBinding<KindTextCell>([&](KindTextCell&) { ++calls; }),
                                 cellBinding<KindTextCell, KindItem>([&](KindTextCell&, const KindItem&) { calls += 10; })));
  EXPECT_EQ(calls, 1);
}

TEST(CellKinds, TheOwnerIsTheDelegateOnlyWhenItIsOne) {
  auto owner = std::make_shared<KindOwner>();
  EXPECT_EQ(delegateOf<KindListener>(owner).lock(), owner);
  std::shared_ptr<KindListener> asListener = owner;
  EXPECT_EQ(delegateOf<KindOwner>(asListener).lock(), owner) << "found through the dynamic type";
  EXPECT_EQ(delegateOf<KindStranger>(asListener).lock(), nullptr);
}

}  // namespace
