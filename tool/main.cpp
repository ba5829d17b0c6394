#include "tool/ovprintconf.h"

int main(int argc, char** argv) { return ov::RunOvPrintConf(argc, argv); }
