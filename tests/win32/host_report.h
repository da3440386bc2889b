/* The host programs' output, one line per item on standard output, read by the
 * native test driver: "ok NAME", "FAIL NAME: DETAIL", "KEY=VALUE" for values
 * the driver compares, and "done GROUP" once a group has run to its end.
 * Texts are printed as given; a null text prints as (null). */
#ifndef KLYRA_TESTS_WIN32_HOST_REPORT_H
#define KLYRA_TESTS_WIN32_HOST_REPORT_H

#include <stdint.h>

/* Prints "ok name" when passed, else "FAIL name: " and the formatted detail. */
void report_check(const char* name, int passed, const char* detail_format, ...)
    __attribute__((format(printf, 3, 4)));

/* Checks a text against the expected one (both may be null). */
void report_text(const char* name, const char* actual, const char* expected);

/* Checks a number against the expected one. */
void report_int(const char* name, int32_t actual, int32_t expected);

/* Prints "key=value"; value may be null. */
void report_value(const char* key, const char* value);
void report_value_int(const char* key, int32_t value);

/* Number of FAIL lines printed so far. */
int report_failures(void);

#endif
