/*
 * ovfiletool: the settings module of ovprintconf.
 *
 * One process-wide settings record, g_RcInfo, holds the printer name and
 * the 27 parameter entries with their choices, permission flags, numerical
 * bounds and current settings. It is constant-initialised: it holds the
 * built-in defaults from the first instruction of the program on.
 *
 * The interface is plain C so that the driver's other programs can call it.
 * Results are integers: 0 for success, small negative numbers from lookups
 * and setters, positive error codes (which double as exit statuses) for
 * failures that have already been reported on standard error.
 *
 * Programming errors (a missing record or buffer, a buffer size of 0, a
 * query for an entry without a current choice) stop the program with a
 * message on standard error in every build.
 */
#ifndef OVPRINTCONF_OVFILETOOL_H
#define OVPRINTCONF_OVFILETOOL_H

/* A C header: C's headers and typedefs on purpose. */
/* NOLINTBEGIN(modernize-deprecated-headers,modernize-use-using) */
#include <stdint.h>
#include <stdio.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Kind of an entry; fixed by its position in the table. */
enum {
    PARAM_TYPE_LIST = 0,    /* positions 0 to 20 and 26 */
    PARAM_TYPE_NUMBER = 1,  /* positions 21 to 25 */
    PARAM_TYPE_INVALID = 3, /* anything else */
};

/* Error codes. The code is also the tool's exit status. */
enum {
    ERR_OPEN_FILE = 1,
    ERR_INVALID_OPTION = 2,
    ERR_EXCEPTION = 3,
    ERR_NO_SECTION = 4,
    ERR_PRINTER_NAME = 5,
    ERR_PAPERINF_FORMAT = 6,
    ERR_PAPERINF_NOT_FOUND = 7,
    ERR_MODEL_UNSUPPORTED = 8,
    ERR_NO_MEMORY = 9,
    ERR_PRINT_PHASE = 10,
    ERR_PROHIBITED = 11,
    ERR_OUT_OF_RANGE = 12,
};

/* Results of the lookups and setters. */
enum {
    SET_OK = 0,
    SET_NOT_FOUND = -1,     /* no such entry, or the value names no choice */
    SET_NOT_PERMITTED = -2, /* the capability file does not permit the choice */
    SET_OUT_OF_RANGE = -3,  /* the number is outside the entry's bounds */
};

enum {
    RC_PARAM_COUNT = 27,      /* entries of the built-in table */
    RC_MAX_CHOICES = 50,      /* choices one entry can have */
    RC_NAME_SIZE = 32,        /* printer and model names: 31 and terminator */
    RC_LINE_SIZE = 1024,      /* line buffer of both file readers */
    RC_MAX_CONSTRAINTS = 100, /* slots of the constraint list */
};

/* One parameter entry. A numerical entry has nCount 0, no choice arrays
 * and nIndex -1. */
typedef struct RcParam {
    const char* pszName;             /* settings key */
    const char* pszOption;           /* command-line option */
    int16_t nCount;                  /* number of choices */
    const char* const* ppszDisplay;  /* display name of each choice */
    const char* const* ppszValue;    /* value name of each choice */
    const uint16_t* pnInner;         /* inner code of each choice */
    int16_t nEnable[RC_MAX_CHOICES]; /* 1: choice may be selected */
    int16_t nMax;                    /* bounds of a numerical entry */
    int16_t nMin;
    int16_t nValue; /* current value of a numerical entry */
    int16_t nIndex; /* current choice; -1 when none */
} RcParam;

/* The settings record. */
typedef struct RcInfo {
    char szModel[RC_NAME_SIZE];   /* model from the program name */
    char szPrinter[RC_NAME_SIZE]; /* printer: forms the paths; replaced by the
                                     settings file's header */
    int32_t nParamCount;          /* 27 */
    RcParam* pParams;             /* the entries, in table order */
    int16_t nBaseConstraints;     /* built-in constraint strings: 2 */
    int16_t nConstraints;         /* constraint strings in use */
    const char** ppszConstraint;  /* RC_MAX_CONSTRAINTS slots */
} RcInfo;

/* The one process-wide settings record. */
extern RcInfo g_RcInfo;

/* ---- Settings table ---------------------------------------------------- */

/* Splits a settings line at its first "=". Without "=" returns -2 and leaves
 * pszValue untouched (a line, not a lookup: not one of the SET_ results). Otherwise copies the text after "=" into
 * pszValue (which must hold strlen(pszLine) + 1 bytes) and returns the index of the first entry of g_RcInfo whose key
 * equals the text before "=", or SET_NOT_FOUND. */
int FindParamByKey(const char* pszLine, char* pszValue);

/* Index of the first entry of g_RcInfo whose option equals pszOption, or
 * SET_NOT_FOUND.
 * "-rcfile" is not an entry. */
int FindParamByOption(const char* pszOption);

/* PARAM_TYPE_LIST, PARAM_TYPE_NUMBER, or PARAM_TYPE_INVALID for an index
 * below 0, not below nParamCount or above 26. */
int GetParamType(int nIndex, const RcInfo* pRcInfo);

/* Selects the first choice of entry nIndex whose value name is pszValue.
 * Returns SET_OK (nIndex set), SET_NOT_FOUND when the entry has no choices
 * or none has that name (nIndex unchanged), SET_NOT_PERMITTED when bCheck
 * is set and the choice is not permitted (nIndex set to -1). The entry must
 * be a selection entry. */
int SetSelectParam(int nIndex, const char* pszValue, RcInfo* pRcInfo, int bCheck);

/* Sets numerical entry nIndex from decimal text. With bCheck set (the
 * command line), the text must be a whole decimal integer (what strtol with
 * base 10 reads completely: white space, a sign, at least one digit and
 * nothing after them), else SET_NOT_FOUND; a number outside the signed
 * 32-bit range or outside nMin..nMax returns SET_OUT_OF_RANGE; nValue is
 * unchanged on both. With bCheck
 * off (the settings file), the text is read as strtol reads it (64 bits,
 * then the low 32 bits as a signed number), with no bound test. Otherwise
 * stores the low 16 bits and returns SET_OK. */
int SetNumericalParam(int nIndex, const char* pszText, RcInfo* pRcInfo, int bCheck);

/* ---- Error reports ----------------------------------------------------- */

/* Writes the message of nCode (with pszSubject where the code shows one) to
 * standard error and returns nCode. Codes 0 and 13 and above write
 * nothing. */
unsigned ReportError(unsigned nCode, const char* pszSubject);

/* ---- Settings file ----------------------------------------------------- */

/* Reads one line, or a piece of at most nSize - 1 characters of a longer
 * one, without its newline and without one carriage return that ends the
 * text (CR-LF line endings). False at the end of the file or on error. */
bool ReadLine(char* pszBuf, int nSize, FILE* fp);

/* Removes every space and tab of pszLine in place. */
void RemoveBlanks(char* pszLine);

/* Reads the settings file at pszPath into the record (check off): the
 * printer name from its header, the current choices and values from its
 * entry lines. Returns 0, ERR_OPEN_FILE (the file cannot be opened, is not
 * a regular file, or cannot be read), ERR_PRINTER_NAME (malformed header
 * or entry before the header) or ERR_NO_MEMORY (memory ran out); failures
 * are already reported. */
int LoadRcFile(const char* pszPath, RcInfo* pRcInfo);

/* Replaces the settings file at pszPath with the record in normalised form,
 * in one step. The new file keeps the permission bits of the file it
 * replaces (0666 when there is none), and its owner and group where the
 * process may give them (root may; another user keeps the group where it
 * is one of the user's); a save that could not keep them without letting
 * someone read or write the file who could not, or without taking from its
 * owner reading or writing it had, fails and changes nothing. At every
 * instant pszPath
 * names a complete file, old or new, even when saves are not serialised; a
 * killed save leaves at most its own scratch file beside it, never read as
 * settings. The whole guarantee is stated with ov::FileReplacement in
 * replacement.h. A symbolic link at pszPath is replaced by a regular file;
 * its target is not written.
 *
 * Returns 0, ERR_OPEN_FILE after reporting it with pszPath as subject, or
 * ERR_NO_MEMORY (memory ran out) after reporting it; on failure the file at
 * pszPath is untouched (same bytes, same inode) and no scratch file of this
 * save remains. */
int SaveRcFile(const char* pszPath, RcInfo* pRcInfo);

/* ---- Settings queries and constraint list ------------------------------ */

/* Copies the current setting of entry nIndex as text (value name, or the
 * number) into pszBuf of nSize characters. The text must be shorter than
 * nSize - 1. Returns 0, or -1 (no current choice, value outside its bounds,
 * buffer too small, invalid index, negative nSize). */
int GetParamItemValue(int nIndex, const RcInfo* pRcInfo, char* pszBuf, int nSize);

/* Inner code of the current choice of entry nIndex, which must have one. */
uint16_t GetPjpInnerValue(int nIndex, const RcInfo* pRcInfo);

/* Value name of the current choice of the first entry whose key is pszName;
 * NULL when no entry has that key or the entry has no current choice (every
 * numerical entry). */
const char* GetParamValueByName(const char* pszName, const RcInfo* pRcInfo);

/* 1 when pszValue matches an item of the first brace list in pszText, else
 * 0. Kind 0 and 2: names. Kind 1: numbers and ranges "a~b"; this kind
 * writes terminators into pszText. Other kinds: 0. */
int IsValueInList(unsigned nKind, const char* pszValue, char* pszText);

/* Adds a copy of pszText, cut after its last "}", to the constraint list,
 * unless it is empty, longer than 1024 characters, has no "}", is already
 * listed, or the list is full. */
void AddConstraint(const char* pszText, RcInfo* pRcInfo);

/* Releases every added constraint string; the built-in ones remain. */
void FreeConstraint(RcInfo* pRcInfo);

#ifdef __cplusplus
}
#endif

/* NOLINTEND(modernize-deprecated-headers,modernize-use-using) */
#endif /* OVPRINTCONF_OVFILETOOL_H */
