// The floor under the static tool's code: the smallest program that links
// what every build of the tool takes from the C and C++ runtimes (strings,
// vectors, exceptions, stdio's formatting, the locale and the message
// catalogues). Its text is what the toolchain alone brings; the rest of the
// tool's is the tool's own, which static_text_test.sh holds to a budget.
#include <libintl.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    try {
        std::vector<std::string> words(argv, argv + argc);
        std::string text;
        for (const std::string& word : words) text += word;
        if (argc > 8) throw std::runtime_error(text);
        if (argc > 4) {
            (void)std::setlocale(LC_MESSAGES, "");
            (void)bindtextdomain("floor", "/nonexistent");
            std::fputs(dgettext("floor", std::strerror(argc)), stderr);
        }
        std::printf("%zu %ld\n", text.size(), std::strtol(text.c_str(), nullptr, 10));
    } catch (const std::bad_alloc&) {
        return 2;
    } catch (const std::exception& error) {
        std::fputs(error.what(), stderr);
        return 1;
    }
    return 0;
}
