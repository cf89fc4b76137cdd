// Errors made in a shared library or DLL, matched against errors the program made, in both
// directions, by the program's matching and by the library's.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image_kinds.h"
#include "same_named_kind.h"
#include "sentinel/sentinel_errors.h"
#include "test_kinds.h"
#include "versioned_kinds.h"

namespace {

using sentinel::ErrorRef;
using test_kinds::Coded;
using test_kinds::UserNotFound;

// Whether the dynamic linker makes the library and the program share the functions they both
// define inline, as it does for a shared library of default visibility; a DLL, and a shared
// library of hidden visibility, keep their own. Records of kinds are every image's own in any
// case.
constexpr bool kLibrarySharesInlineFunctions = LIBRARY_SHARES_INLINE_FUNCTIONS != 0;

// Which of the library's kinds are one with the program's: every kind where both images have
// type information; else only kinds that are not templates, where each image has either type
// information or GCC's spellings of their names.
bool ProgramHasTypes() { return sentinel::internal::TypeInfo<int>() != nullptr; }
bool ProgramSpelledByGcc() { return sentinel::internal::kNameStart != std::string_view::npos; }
bool TypesJoined() { return image_kinds::HasTypeInformation() && ProgramHasTypes(); }
bool PlainNamesJoined() {
  return (image_kinds::HasTypeInformation() || image_kinds::SpelledByGcc()) &&
         (ProgramHasTypes() || ProgramSpelledByGcc());
}

// Shared, the records would be symbols that GCC makes unique, which would keep the library
// loaded for good. (A value that the library constructs at run time may take the program's
// record, where the dynamic linker has the library call the program's copy of an inline
// constructor; its constants are made while compiling.)
TEST(CrossImageTest, TheLibraryHasRecordsOfItsOwn) {
  EXPECT_NE(&image_kinds::Coded7().KindInfo(), &Coded{7}.KindInfo());
}

TEST(CrossImageTest, OneKindWhereverEachValueWasMade) {
  const std::string run_time_text = std::string("Wrong") + " ID";
  const sentinel::SentinelError made_here{run_time_text};
  const Coded coded7{7};
  const Coded coded8{8};
  const UserNotFound not_found;

  const ErrorRef lib_err_id = image_kinds::ErrId();
  const ErrorRef lib_err_test = image_kinds::ErrTest();
  const ErrorRef lib_made = image_kinds::MadeAtRunTime();
  const ErrorRef lib_coded7 = image_kinds::Coded7();
  const ErrorRef lib_not_found = image_kinds::NotFound();
  const bool joined = PlainNamesJoined();

  const auto cases = std::to_array<test_kinds::MatchCase>({
      {"library's ErrId, ErrId", lib_err_id, sentinel::ErrId, true},
      {"ErrId, library's ErrId", sentinel::ErrId, lib_err_id, true},
      {"library's ErrTest, ErrTest", lib_err_test, sentinel::ErrTest, true},
      {"library's ErrId, ErrTest", lib_err_id, sentinel::ErrTest, false},
      {"ErrTest, library's ErrId", sentinel::ErrTest, lib_err_id, false},
      {"library's made at run time, ErrId", lib_made, sentinel::ErrId, true},
      {"made here at run time, library's ErrId", made_here, lib_err_id, true},
      {"library's made at run time, ErrTest", lib_made, sentinel::ErrTest, false},
      {"library's Coded{7}, Coded{7}", lib_coded7, coded7, joined},
      {"Coded{7}, library's Coded{7}", coded7, lib_coded7, joined},
      {"library's Coded{7}, Coded{8}", lib_coded7, coded8, false},
      {"library's Coded{7}, ErrId: kinds differ", lib_coded7, sentinel::ErrId, false},
      {"library's UserNotFound, ErrId, by its Is()", lib_not_found, sentinel::ErrId, true},
      {"UserNotFound, library's ErrId, by its Is()", not_found, lib_err_id, true},
      {"library's UserNotFound, ErrTest", lib_not_found, sentinel::ErrTest, false},
      {"ErrId, library's UserNotFound: texts differ", sentinel::ErrId, lib_not_found, false},
      {"library's same-named kind, this file's", image_kinds::SameNamed(), kSameNamed, false},
      {"this file's same-named kind, library's", kSameNamed, image_kinds::SameNamed(), false},
  });
  for (const test_kinds::MatchCase& c : cases) {
    EXPECT_EQ(sentinel::Matches(c.err, c.target), c.expected) << "program matches " << c.name;
    EXPECT_EQ(image_kinds::MatchesInLibrary(c.err, c.target), c.expected)
        << "library matches " << c.name;
  }
}

TEST(CrossImageTest, EqualityAndKindAcrossImages) {
  EXPECT_TRUE(image_kinds::ErrId().Equals(sentinel::ErrId));
  EXPECT_TRUE(sentinel::ErrId.Equals(image_kinds::MadeAtRunTime()));
  EXPECT_FALSE(image_kinds::ErrTest().Equals(sentinel::ErrId));
  EXPECT_EQ(image_kinds::Coded7().Equals(Coded{7}), PlainNamesJoined());
  EXPECT_EQ(image_kinds::Coded7().IsSameKindAs(Coded{8}), PlainNamesJoined());
  EXPECT_FALSE(image_kinds::Coded7().IsSameKindAs(sentinel::ErrId));
  EXPECT_FALSE(image_kinds::NotFound().IsSameKindAs(Coded{7}));
  EXPECT_FALSE(image_kinds::SameNamed().IsSameKindAs(kSameNamed));
  EXPECT_FALSE(image_kinds::SameNamed().Equals(kSameNamed));
}

TEST(CrossImageTest, FindsAValueOfTheKindMadeInTheOtherImage) {
  const Coded coded8{8};
  const sentinel::ErrorValue* const library_coded7 = &image_kinds::Coded7();
  const std::array<ErrorRef, 2> library_cause{sentinel::ErrId, *library_coded7};
  const test_kinds::WrappingError wraps_library_value{"request failed", library_cause};
  const std::array<ErrorRef, 1> program_cause{coded8};
  const test_kinds::WrappingError wraps_program_value{"request failed", program_cause};
  const bool joined = PlainNamesJoined();

  struct FindCase {
    const char* name = "";
    ErrorRef err;
    const sentinel::ErrorValue* found = nullptr;  // by the program
    int code = -1;                                // by the library
  };
  const auto cases = std::to_array<FindCase>({
      {"the library's value", *library_coded7, joined ? library_coded7 : nullptr, 7},
      {"the library's value, wrapped by the program's", wraps_library_value,
       joined ? library_coded7 : nullptr, 7},
      {"the program's value, wrapped", wraps_program_value, &coded8, joined ? 8 : -1},
      {"the library's value of another kind", image_kinds::NotFound(), nullptr, -1},
      {"a sentinel", sentinel::ErrId, nullptr, -1},
  });
  for (const FindCase& c : cases) {
    EXPECT_EQ(sentinel::Find<Coded>(c.err), c.found) << "program finds in " << c.name;
    EXPECT_EQ(image_kinds::FindCodeInLibrary(c.err), c.code) << "library finds in " << c.name;
  }
  EXPECT_EQ(sentinel::Find<sentinel::SentinelError>(image_kinds::ErrTest()),
            &image_kinds::ErrTest());
  EXPECT_EQ(sentinel::Find<SameNamedKind>(image_kinds::SameNamed()), nullptr);
}

// Kinds that a spelling of their names leaves ambiguous are one kind across images exactly when
// they are one type, and two types are never taken for one: each pair differs in layout, so
// that taking one for the other would read out of bounds, which the sanitizer build checks.
TEST(CrossImageTest, InlineNamespacesAndTemplateArgumentsTellTypesApart) {
  const Unscoped unscoped_seven{7};
  const Unscoped unscoped_eight{8};
  const store::v1::NotFound v1_seven{7};
  const store::v2::NotFound v2_seven{7};
  const app::Boxed<std::string> boxed_text{"Wrong ID"};
  const app::Boxed<std::vector<int>> boxed_numbers{{1, 2, 3}};
  const ErrorRef lib_store = image_kinds::StoreNotFound();
  const ErrorRef lib_text = image_kinds::BoxedText();
  const ErrorRef lib_numbers = image_kinds::BoxedNumbers();
  const bool plain = PlainNamesJoined();
  const bool typed = TypesJoined();

  const auto cases = std::to_array<test_kinds::MatchCase>({
      {"library's Unscoped{7}, Unscoped{7}", image_kinds::UnscopedSeven(), unscoped_seven, plain},
      {"library's Unscoped{7}, Unscoped{8}", image_kinds::UnscopedSeven(), unscoped_eight, false},
      {"library's v1, v1", lib_store, v1_seven, plain},
      {"v1, library's v1", v1_seven, lib_store, plain},
      {"library's v1, v2", lib_store, v2_seven, false},
      {"v2, library's v1", v2_seven, lib_store, false},
      {"library's Boxed<std::string>, this file's", lib_text, boxed_text, typed},
      {"Boxed<std::string>, the library's", boxed_text, lib_text, typed},
      {"library's Boxed<std::vector<int>>, this file's", lib_numbers, boxed_numbers, typed},
      {"library's Boxed<std::string>, Boxed<std::vector<int>>", lib_text, boxed_numbers, false},
  });
  for (const test_kinds::MatchCase& c : cases) {
    EXPECT_EQ(sentinel::Matches(c.err, c.target), c.expected) << "program matches " << c.name;
    EXPECT_EQ(image_kinds::MatchesInLibrary(c.err, c.target), c.expected)
        << "library matches " << c.name;
  }
  EXPECT_FALSE(lib_store->IsSameKindAs(v2_seven));
  EXPECT_EQ(sentinel::Find<store::v2::NotFound>(lib_store), nullptr);
}

// The reports that the program's copy of the library made while a test ran.
std::vector<std::string>& Reports() {
  static std::vector<std::string> reports;
  return reports;
}

void KeepReport(std::string_view report) noexcept {
  Reports().emplace_back(report);  // a test's few reports fit, or the test ends
}

// Whether every report says what it reports, and names `kind`.
bool EveryReportNames(std::string_view kind) {
  return std::ranges::all_of(Reports(), [&](const std::string& report) {
    return report.find("has no identity across program images") != std::string::npos &&
           report.find(kind) != std::string::npos;
  });
}

// Where an image has neither type information nor a name for a kind, matching cannot tell
// whether a value of another image of one layout is of that kind: it answers that they are two
// kinds, and reports it. Pairs whose answer is certain are never reported.
TEST(CrossImageTest, KindsThatCannotBeToldApartAreReported) {
  const sentinel::UnidentifiedKindHandler before =
      sentinel::SetUnidentifiedKindHandler(&KeepReport);
  const Coded coded7{7};
  const store::v1::NotFound v1_seven{7};
  const store::v2::NotFound v2_seven{7};
  const app::Boxed<std::string> boxed_text{"Wrong ID"};
  const bool plain = PlainNamesJoined();
  const bool typed = TypesJoined();

  struct ReportCase {
    const char* name = "";
    ErrorRef err;
    ErrorRef target;
    bool matches = false;
    bool reported = false;
    std::string_view named;  // what the report calls the program's kind
  };
  const auto cases = std::to_array<ReportCase>({
      {"library's Coded{7}, Coded{7}", image_kinds::Coded7(), coded7, plain, !plain, "test_kinds"},
      {"library's v1, v1", image_kinds::StoreNotFound(), v1_seven, plain, !plain, "store"},
      {"library's Boxed<std::string>, this file's", image_kinds::BoxedText(), boxed_text, typed,
       !typed, "Boxed"},
      {"library's v1, v2: layouts differ", image_kinds::StoreNotFound(), v2_seven, false, false,
       ""},
      {"library's Coded{7}, ErrId: the library's own kind", image_kinds::Coded7(), sentinel::ErrId,
       false, false, ""},
      {"library's same-named kind, this file's: local kinds", image_kinds::SameNamed(), kSameNamed,
       false, false, ""},
  });
  for (const ReportCase& c : cases) {
    Reports().clear();
    EXPECT_EQ(sentinel::Matches(c.err, c.target), c.matches) << c.name;
    EXPECT_EQ(!Reports().empty(), c.reported) << c.name;
    EXPECT_TRUE(EveryReportNames(c.named)) << c.name << ": " << testing::PrintToString(Reports());
  }
  EXPECT_EQ(sentinel::SetUnidentifiedKindHandler(before), &KeepReport);
}

// Two overloads of one function, as template arguments, are two kinds, and the one the library
// made is found as itself where type information joins the two images.
TEST(CrossImageTest, OverloadsAsTemplateArgumentsAreTwoKinds) {
  EXPECT_EQ(sentinel::Find<app::ParseBigFailed>(image_kinds::ParseFailed()), nullptr);
  const auto* parse_failed = sentinel::Find<app::ParseNumberFailed>(image_kinds::ParseFailed());
  EXPECT_EQ(parse_failed != nullptr, TypesJoined());
  if (parse_failed != nullptr) {
    EXPECT_EQ(parse_failed->GivenArgument(), 7);
  }
}

// An Error is freed by the image that allocated it, whichever image drops its last copy.
TEST(CrossImageTest, AnErrorIsFreedByTheImageThatMadeIt) {
  using sentinel::internal::Owner;
  const Owner::Destroyer programs = &sentinel::internal::Destroy<Coded>;
  sentinel::Error made_there = image_kinds::MadeInLibrary();
  EXPECT_EQ(made_there->Error(), "coded");
  const Owner* const owner_there = Owner::Of(made_there);
  ASSERT_NE(owner_there, nullptr);
  EXPECT_TRUE(owner_there->DestroyerOf() == image_kinds::LibraryDestroyerOfCoded());
  EXPECT_EQ(owner_there->DestroyerOf() == programs, kLibrarySharesInlineFunctions);

  // The library wraps what the program made; the program finds through the library's wrap.
  const sentinel::Error made_here = sentinel::MakeError<Coded>(10);
  const Owner* const owner_here = Owner::Of(made_here);
  ASSERT_NE(owner_here, nullptr);
  EXPECT_TRUE(owner_here->DestroyerOf() == programs);
  sentinel::Error wrapped = image_kinds::WrappedInLibrary(made_here);
  EXPECT_EQ(wrapped->Error(), "in the library: coded");
  EXPECT_EQ(sentinel::Find<Coded>(wrapped), &*made_here);

  image_kinds::DroppedInLibrary(made_here);              // a copy of the program's
  image_kinds::DroppedInLibrary(std::move(made_there));  // the last copy of the library's
  wrapped = sentinel::Error{};  // the library's wrap, which holds the program's Coded
  EXPECT_EQ(owner_here->references.load(), 1U);
}

}  // namespace
