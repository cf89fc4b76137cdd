// Not built: the lifetime test compiles it with clang and expects a warning on each line marked
// "warns", and on no other line.
//
// Not warned of, as clang cannot follow them (each dangles all the same): a handle made from a
// temporary Error with braces, `sentinel::ErrorRef r{Lookup()};`, or assigned one; and handles
// from temporaries kept in a container, `handles.push_back(Lookup());`.

#include <string>
#include <string_view>

#include "sentinel/owned_errors.h"
#include "test_kinds.h"

sentinel::Error LookUp();
void Use(const void* pointer);
void Use(std::string_view text);
void Use(sentinel::ErrorRef err);

void HandlesThatWouldDangle() {
  const sentinel::ErrorRef to_temporary = sentinel::SentinelError{"x"};          // warns
  const sentinel::ErrorRef braced{sentinel::SentinelError{"y"}};                 // warns
  const sentinel::SentinelError of_temporary_text{std::string("z")};             // warns
  const sentinel::ErrorRef to_temporary_error = LookUp();                        // warns
  const auto* found_in_temporary = sentinel::Find<test_kinds::Coded>(LookUp());  // warns
  const std::string_view text_of_temporary = LookUp()->Error();                  // warns
  const std::string_view text_through_star = (*LookUp()).Error();                // warns
  const sentinel::ErrorValue& value_of_temporary = *LookUp();                    // warns
  const sentinel::ErrorValue* pointer_into_temporary = LookUp().operator->();    // warns
  Use(to_temporary);
  Use(braced);
  Use(of_temporary_text);
  Use(to_temporary_error);
  Use(found_in_temporary);
  Use(text_of_temporary);
  Use(text_through_star);
  Use(&value_of_temporary);
  Use(pointer_into_temporary);
}

void HandlesThatLiveLongEnough() {
  const std::string named = "named";
  const sentinel::SentinelError of_named_text{named};
  const sentinel::ErrorRef to_named = of_named_text;
  const sentinel::ErrorRef to_constant = sentinel::ErrId;
  const sentinel::Error kept = LookUp();
  const sentinel::ErrorRef to_kept = kept;
  const sentinel::ErrorRef to_kept_value = *kept;
  const auto* found_in_kept = sentinel::Find<test_kinds::Coded>(kept);
  const auto* found_in_constant = sentinel::Find<sentinel::SentinelError>(sentinel::ErrId);
  const std::string_view text_of_kept = kept->Error();
  const std::string_view text_of_constant = sentinel::ErrId.Error();
  const std::string copied_text{LookUp()->Error()};
  const bool matched_within_the_statement = sentinel::Matches(LookUp(), sentinel::ErrId);
  Use(to_named);
  Use(to_constant);
  Use(to_kept);
  Use(to_kept_value);
  Use(found_in_kept);
  Use(found_in_constant);
  Use(text_of_kept);
  Use(text_of_constant);
  Use(copied_text);
  Use(matched_within_the_statement ? "matched" : "not");
}
