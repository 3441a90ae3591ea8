#include "support/lock_refusal.h"

QProcessEnvironment refusingLocks(int error)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", FLOCK_REFUSAL);
    environment.insert("PM_FLOCK_ERRNO", QString::number(error));
    // Under AddressSanitizer, whose runtime then no longer comes first.
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    return environment;
}
