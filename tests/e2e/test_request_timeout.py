"""calendar-helper request when the prompt never answers and nothing is decided: the full wait.

Kept in a file of its own so that its 90 seconds run beside the other tests."""
import time

from test_request import HANG, TIMED_OUT, ended, payload, prompt_pids, records, use_prompt


def test_not_determined_and_no_answer_times_out_after_ninety_seconds(env):
    use_prompt(env, HANG)
    start = time.monotonic()
    r = env.run("calendar-helper", "request")
    took = time.monotonic() - start
    assert (payload(r), r.returncode) == ({"ok": False, "reason": "timeout", "status": "notDetermined",
                                          "authorized": False, "needsSettings": True,
                                          "error": TIMED_OUT}, 1)
    assert 90 <= took < 95
    assert all(ended(pid) for pid in prompt_pids(env))
    assert records(env) == ""
