// Prints the first salt a fresh process draws: two runs must differ, or the
// generator would be seeded the same way every time.

#include "vault/charset.h"

#include <cstdio>

int main()
{
    const std::string salt = vault::makeSalt();
    std::fwrite(salt.data(), 1, salt.size(), stdout);
    return 0;
}
