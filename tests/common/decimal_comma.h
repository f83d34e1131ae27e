// Puts the whole process under the de_DE.UTF-8 locale (a decimal comma for
// printf, strtod and the rest of the C library) while it lives, as a desktop
// program runs once the toolkit has set the locale from the environment.
#ifndef VX_TESTS_DECIMAL_COMMA_H
#define VX_TESTS_DECIMAL_COMMA_H

#include <clocale>
#include <cstring>
#include <string>

class ScopedDecimalComma {
public:
    ScopedDecimalComma() {
        const char* old = std::setlocale(LC_ALL, nullptr);
        old_ = old ? old : "C";
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    }
    ~ScopedDecimalComma() { std::setlocale(LC_ALL, old_.c_str()); }
    ScopedDecimalComma(const ScopedDecimalComma&) = delete;
    ScopedDecimalComma& operator=(const ScopedDecimalComma&) = delete;

    // False where the locale is not installed (scripts/setup makes it).
    bool active() const { return active_; }

private:
    std::string old_;
    bool active_ = false;
};

#endif
