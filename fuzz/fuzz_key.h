#pragma once
#include "vault/key_file.h"

// The fixed vault key both the fuzz target and its seed writer use.
inline vault::VaultKey Fuzz_Key() { return vault::Derive_Key("fuzz-master-password", "fuzz-master-salt"); }
