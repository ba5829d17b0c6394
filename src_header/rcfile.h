// The settings file's reader and writer on streams and strings, beside
// LoadRcFile and SaveRcFile of the C interface.
#ifndef OVPRINTCONF_RCFILE_H
#define OVPRINTCONF_RCFILE_H

#include <cstdio>
#include <string>

#include "src_header/ovfiletool.h"

namespace ov {

// LoadRcFile on an open stream; pszPath only names the file in reports.
int LoadRcStream(FILE* fp, const char* pszPath, RcInfo* pRcInfo);

// The settings file as SaveRcFile writes it.
std::string FormatRcFile(const RcInfo* pRcInfo);

}  // namespace ov

#endif  // OVPRINTCONF_RCFILE_H
