/* The settings module's header compiled as C (c11, pedantic), calling a few
 * of its operations on the one settings record. */
#include <stdio.h>
#include <string.h>

#include "src_header/ovfiletool.h"

/* Calls the settings operations in one process on the shared record g_RcInfo. Expect prints a
   failed check and counts it in failures, so the later checks still run, and main turns the count
   into the exit status. Order matters: the indexes looked up first are used by the later calls,
   and values set by one check are read back by the next. */
static int failures = 0;

static void Expect(int holds, const char* what) {
    if (!holds) {
        printf("FAILED: %s\n", what);
        ++failures;
    }
}

int main(void) {
    char buf[32];
    const int media = FindParamByOption("-md");
    const int brightness = FindParamByOption("-brit");
    Expect(media == 0, "FindParamByOption finds -md at 0");
    Expect(FindParamByOption("-rcfile") == -1, "-rcfile is not an entry");
    Expect(GetParamType(media, &g_RcInfo) == PARAM_TYPE_LIST, "-md is a selection");
    Expect(GetParamType(brightness, &g_RcInfo) == PARAM_TYPE_NUMBER, "-brit is a number");
    Expect(GetParamType(27, &g_RcInfo) == PARAM_TYPE_INVALID, "27 is invalid");

    Expect(SetSelectParam(media, "Inkjet", &g_RcInfo, 0) == 0, "Inkjet selected");
    Expect(strcmp(GetParamValueByName("Media", &g_RcInfo), "Inkjet") == 0, "Media reads Inkjet");
    Expect(SetSelectParam(media, "Glossy", &g_RcInfo, 1) == -2, "Glossy is not permitted");
    Expect(SetNumericalParam(brightness, "0", &g_RcInfo, 1) == 0, "0 is in range");
    Expect(SetNumericalParam(brightness, "5", &g_RcInfo, 1) == -3, "5 is out of range");
    /* Expects the refused 5 to have left the 0 in place. buf is compared only when the call
       returned 0, as it starts uninitialised. */
    Expect(GetParamItemValue(brightness, &g_RcInfo, buf, (int)sizeof buf) == 0 && strcmp(buf, "0") == 0,
           "Brightness reads 0");
    Expect(ReportError(0, NULL) == 0 && ReportError(13, "x") == 13, "silent codes return themselves");
    {
        char list[] = "{A5,B5,C5}";
        char range[] = "{1~5,7}";
        /* B is only the start of the item B5, so it must not match. */
        Expect(IsValueInList(0, "B5", list) == 1 && IsValueInList(0, "B", list) == 0, "names in a brace list");
        /* 7 lies outside 1~5 and matches as the single number after it. */
        Expect(IsValueInList(1, "7", range) == 1, "numbers in a brace list");
    }

    /* The count itself is not returned, since an exit status keeps only 8 bits and 256 failures
       would read as 0. */
    return failures == 0 ? 0 : 1;
}
