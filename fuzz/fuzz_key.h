#pragma once
#include "vault/key_file.h"

// The fixed vault key both the fuzz target and its seed writer use.
inline vault::VaultKey fuzzKey() { return vault::deriveKey("fuzz-master-password", "fuzz-master-salt"); }
