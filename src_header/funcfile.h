// The capability file: which choices a model permits, which numerical
// ranges it takes. Read beside the settings file, with the same line rules.
#ifndef OVPRINTCONF_FUNCFILE_H
#define OVPRINTCONF_FUNCFILE_H

#include "src_header/failure.h"
#include "src_header/ovfiletool.h"

// Reads the capability file's "[SelectionItem]" section into the permission
// flags and bounds. Returns 0, ERR_OPEN_FILE after reporting it (the file
// cannot be opened, is not a regular file, or cannot be read), or
// ERR_NO_MEMORY (memory ran out) after reporting it.
int LoadFuncFile(const char* pszPath, RcInfo* pRcInfo);

// A brace list "{a,b,...}" permits exactly the choices it names.
void EntrySelectList(RcParam* pParam, const char* pszValue);

// A quoted range "{"a~b"}" sets the bounds of a numerical entry.
void EntrySelectRange(int nIndex, RcParam* pParam, const char* pszValue);

namespace ov {

// LoadFuncFile on an open descriptor, without a report: ERR_OPEN_FILE
// (Step::kRead, File::kCapabilities) without a subject.
Failure LoadFuncFd(int fd, RcInfo* pRcInfo);

// LoadFuncFile without a report: the caller says what failed, which names
// pszPath.
Failure ReadFuncFile(const char* pszPath, RcInfo* pRcInfo);

}  // namespace ov

#endif  // OVPRINTCONF_FUNCFILE_H
