/* The smallest program that prints the same report as sentinel-match: four lines, four write
 * calls. The whole-run comparison measures sentinel-match against it. */
#include <stddef.h>
#include <unistd.h>

static void put(const char* line, size_t size) {
  ssize_t ignored = write(STDOUT_FILENO, line, size);
  (void)ignored;
}

int main(void) {
  static const char found_id[] = "Does ErrId found: true\n";
  static const char found_test[] = "Does ErrTest found: false\n";
  static const char not_found_id[] = "Does ErrId found: false\n";
  static const char not_found_test[] = "Does ErrTest found: true\n";
  put(found_id, sizeof found_id - 1);
  put(found_test, sizeof found_test - 1);
  put(not_found_id, sizeof not_found_id - 1);
  put(not_found_test, sizeof not_found_test - 1);
  return 0;
}
