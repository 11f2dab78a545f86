"""Runs a client asks for and follows: reports, refusals, cancels, two clients at once."""

import os
import threading
import time

from serverTestSupport import *


class Runs(ServerTest):
    def run_request(self, client, profile):
        client.request(RUN, profile)
        return client.read_int()

    def test_a_run_reports_begin_and_finish(self):
        self.home.add_profile("Photos")
        inst = self.start()
        c = self.client(inst, "Ann")
        # The name in another letter case finds the profile in the whole list.
        self.assertEqual(self.run_request(c, "photos"), ACCEPTED)
        self.assertEqual(c.read_line(), "_15")
        self.assertEqual(c.read_int(timeout=60), RUN_FINISHED)
        self.assertTrue(os.path.exists(os.path.join(self.home.dir, "dst-Photos", "a.txt")))
        inst.wait_line('Ann finished profile "photos"')

    def test_a_missing_profile_is_reported_and_never_run(self):
        self.home.add_profile("Real")
        inst = self.start()
        c = self.client(inst, "Ben")
        self.assertEqual(self.run_request(c, "Ghost"), ACCEPTED)
        self.assertEqual(c.read_line(), "_19")
        self.assertEqual(c.read_int(), PROFILE_MISSING)
        inst.wait_line('Ben tried to start profile "Ghost" (profile does not exist)')
        self.assertNotIn('Profile run "Ghost"', self.home.system_log())

    def test_a_refused_run_is_reported_as_a_failure_not_as_finished(self):
        self.home.add_profile("Gone", source=os.path.join(self.home.dir, "no-such-folder"))
        inst = self.start()
        c = self.client(inst, "Cleo")
        self.assertEqual(self.run_request(c, "Gone"), ACCEPTED)
        self.assertEqual(c.read_line(), "_15")
        self.assertEqual(c.read_int(timeout=60), RUN_ERROR)
        inst.wait_line('An unknown error occured while processing profile "Gone"')

    def test_a_second_request_within_five_seconds_is_too_soon(self):
        self.home.add_profile("Quick")
        inst = self.start()
        c = self.client(inst, "Dan")
        self.assertEqual(self.run_request(c, "Quick"), ACCEPTED)
        c.read_line()
        self.assertEqual(c.read_int(timeout=60), RUN_FINISHED)
        self.assertEqual(self.run_request(c, "Quick"), TOO_SOON)
        inst.wait_line("Dan spamming (needs to wait")

    def test_of_two_requests_at_the_same_moment_one_runs_and_one_hears_run_in_progress(self):
        self.home.add_profile("Slow", slow_seconds=3)
        inst = self.start()
        a, b = self.client(inst, "Eve"), self.client(inst, "Finn")
        answers = {}
        go = threading.Event()

        def ask(client):
            go.wait()
            answers[client.name] = self.run_request(client, "Slow")

        threads = [threading.Thread(target=ask, args=(c,)) for c in (a, b)]
        for t in threads:
            t.start()
        go.set()
        for t in threads:
            t.join(30)
        self.assertEqual(sorted(answers.values()), sorted([ACCEPTED, RUN_IN_PROGRESS]))
        runner = a if answers["Eve"] == ACCEPTED else b
        self.assertEqual(runner.read_line(), "_15")
        self.assertEqual(runner.read_int(timeout=60), RUN_FINISHED)
        inst.wait_line('but there is currently "Slow" running.')
        # The refused request left nothing pending: the other client can run now.
        other = b if runner is a else a
        time.sleep(5)
        self.assertEqual(self.run_request(other, "Slow"), ACCEPTED)
        self.assertEqual(other.read_line(), "_15")
        self.assertEqual(other.read_int(timeout=60), RUN_FINISHED)

    def test_only_the_requesting_client_cancels_its_run(self):
        self.home.add_profile("Long", slow_seconds=30)
        inst = self.start()
        owner, other = self.client(inst, "Gus"), self.client(inst, "Hal")
        self.assertEqual(self.run_request(owner, "Long"), ACCEPTED)
        self.assertEqual(owner.read_line(), "_15")
        other.send(CANCEL)
        self.assertTrue(owner.nothing_within(2), "another user's cancel must not touch the run")
        owner.send(CANCEL)
        self.assertEqual(owner.read_int(timeout=20), CANCELLED)
        inst.wait_line('Gus has cancelled profile "Long"')
        self.assertIn('Profile run "Long" cancelled', self.home.system_log())

    def test_a_cancel_from_elsewhere_still_gives_the_follower_its_final_answer(self):
        self.home.add_profile("Long", slow_seconds=30)
        inst = self.start()
        c = self.client(inst, "Ida")
        self.assertEqual(self.run_request(c, "Long"), ACCEPTED)
        self.assertEqual(c.read_line(), "_15")
        inst.hand_over("-cancel")
        self.assertEqual(c.read_int(timeout=20), CANCELLED)
        # And the connection goes on serving.
        c.send(POLL)
        self.assertEqual(c.read_int(), NOTHING_PENDING)

    def test_polls_get_no_answer_while_a_client_run_is_followed(self):
        self.home.add_profile("Slow", slow_seconds=4)
        inst = self.start()
        runner, poller = self.client(inst, "Jo"), self.client(inst, "Kai")
        self.assertEqual(self.run_request(runner, "Slow"), ACCEPTED)
        self.assertEqual(runner.read_line(), "_15")
        poller.send(POLL)
        self.assertTrue(poller.nothing_within(1))
        self.assertEqual(runner.read_int(timeout=60), RUN_FINISHED)

    def test_a_confirmed_run_sends_keep_alives_and_messages_stay_whole_frames(self):
        self.home.add_profile("Asked", slow_seconds=6)
        inst = self.start()
        # Silent mode off: the profile asks before it runs (headless: its default answer, yes).
        self.assertEqual(inst.hand_over("-set", "normalmode").returncode, 1)
        c = self.client(inst, "Lea")
        self.assertEqual(self.run_request(c, "Asked"), ACCEPTED)
        self.assertEqual(c.read_line(), "_15")
        self.assertEqual(c.read_int(timeout=20), RUN_STARTED)
        inst.console('send broadcast "hello during the run"')
        seen = []
        while True:
            code = c.read_int(timeout=30)
            if code == MESSAGE:
                seen.append(c.read_line())
                continue
            self.assertIn(code, (KEEP_ALIVE, RUN_FINISHED))
            if code == RUN_FINISHED:
                break
            seen.append(code)
        self.assertIn("hello during the run", seen)
        self.assertIn(KEEP_ALIVE, seen)
        inst.wait_line('Lea started profile "Asked"')


if __name__ == "__main__":
    main()
