#pragma once
// The handler of each command in the command table. Each returns the exit status.

namespace cli {

class Session;

int initVault(Session& session);
int check(Session& session);
int list(Session& session);
int find(Session& session);
int show(Session& session);
int clip(Session& session);
int generate(Session& session);
int salvage(Session& session);
int add(Session& session);
int edit(Session& session);
int remove(Session& session);
int exportEntries(Session& session);
int importEntries(Session& session);
int audit(Session& session);
int removed(Session& session);
int restore(Session& session);
int merge(Session& session);
int changeMaster(Session& session);

} // namespace cli
