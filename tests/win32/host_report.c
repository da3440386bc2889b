/*
 * Prints the host programs' report lines and counts the failures. The text and number checks only
 * compare and format; they pass their outcome to the general check, which alone prints ok or FAIL
 * and raises the static counter.
 */
#include "host_report.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

static int failures;

static const char* printable(const char* text) { return text != NULL ? text : "(null)"; }

void report_check(const char* name, int passed, const char* detail_format, ...) {
  if (passed) {
    printf("ok %s\n", name);
    return;
  }
  ++failures;
  printf("FAIL %s: ", name);
  va_list arguments;
  va_start(arguments, detail_format);
  vprintf(detail_format, arguments);
  va_end(arguments);
  printf("\n");
}

void report_text(const char* name, const char* actual, const char* expected) {
  /* strcmp must not be given a null, so a null on either side is settled by comparing pointers:
     null matches null, but null against "" fails. */
  const int same =
      (actual == NULL || expected == NULL) ? actual == expected : strcmp(actual, expected) == 0;
  report_check(name, same, "got \"%s\", expected \"%s\"", printable(actual), printable(expected));
}

void report_int(const char* name, int32_t actual, int32_t expected) {
  report_check(name, actual == expected, "got %ld, expected %ld", (long)actual, (long)expected);
}

void report_value(const char* key, const char* value) { printf("%s=%s\n", key, printable(value)); }

void report_value_int(const char* key, int32_t value) { printf("%s=%ld\n", key, (long)value); }

int report_failures(void) { return failures; }
