"""Which runs load Qt Core, counted from outside the programs: the runs go
with LD_AUDIT naming bench/libvlm_bench_qt_audit.so, which appends one byte
to a counter file for every process that maps libQt6Core (at start or by
dlopen). The audit slows the loader down, so these runs are runs of their
own, never timed ones."""

import os
import shlex

from benchlib import run_once

AUDIT = "bench/libvlm_bench_qt_audit.so"
COUNTER_VARIABLE = "VLM_BENCH_QT_LOADS"
# A locale whose codeset is not UTF-8: vlm_add's messages then go through Qt.
NON_UTF8_LOCALE = "fr_FR.ISO-8859-1"


def audit_env(layout, env, counter):
    """env (not changed) with the audit library and a fresh counter file."""
    if os.path.exists(counter):
        os.remove(counter)
    out = dict(env)
    out["LD_AUDIT"] = os.path.join(layout.build, AUDIT)
    out[COUNTER_VARIABLE] = counter
    return out


def loads(counter):
    """How many processes loaded Qt Core since audit_env made counter."""
    return os.path.getsize(counter) if os.path.exists(counter) else 0


def count_run(layout, command, env, status, tag):
    """Runs command once under the audit; returns (Qt loads, its standard
    error text). Raises when it does not end with status."""
    counter = os.path.join(layout.work, f"qt_loads_{tag}")
    code, err = run_once(shlex.split(command), layout.build, audit_env(layout, env, counter))
    if code != status:
        raise RuntimeError(f"{command} under the Qt audit: status {code}, standard error {err!r}")
    return loads(counter), err


def message_census(layout, messages, locales, env_of, status, success_command, log):
    """Counts the Qt loads of one run of each message command in each locale
    and of one successful add; first checks that the count works: the
    Qt-linked program and vlm_add in a non-UTF-8 codeset (whose message goes
    through Qt) must count 1 each, else raises. Returns {"checks": {...},
    "messages": {locale: {name: loads}}, "success": loads}."""
    checks = {}
    for name, command in messages.items():
        if name.startswith("Qt-linked"):
            checks[f"{name}, LC_ALL=C.UTF-8"] = count_run(layout, command, env_of("C.UTF-8"), status, "linked")[0]
        else:
            checks[f"{name}, LC_ALL={NON_UTF8_LOCALE}"] = count_run(layout, command, env_of(NON_UTF8_LOCALE),
                                                                     status, "non_utf8")[0]
    for what, n in checks.items():
        if n != 1:
            raise RuntimeError(f"the Qt audit counted {n} loads of Qt Core for {what}, not 1: it does not count")
        log(f"Qt audit checked: {what}: 1 load")
    counted = {locale: {name: count_run(layout, command, env_of(locale), status, "message")[0]
                        for name, command in messages.items()} for locale in locales}
    success = count_run(layout, success_command, layout.env(), 0, "success")[0]
    log(f"Qt loads: messages {counted}, a successful add {success}")
    return {"checks": checks, "messages": counted, "success": success}
