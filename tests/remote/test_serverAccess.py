"""Log-in, identity, sessions and limits of the command server, against the real program."""

import socket
import time

from serverTestSupport import *


class Sessions(ServerTest):
    def test_names_are_unique_and_session_ids_only_grow(self):
        inst = self.start()
        a = self.client(inst)
        self.assertEqual(a.login("Alice"), (LOGIN_OK, "_0"))
        b = self.client(inst)
        # The same name (any case) from another connection is refused while logged in.
        self.assertEqual(b.login("ALICE")[0], NAME_IN_USE)
        a.send(LOG_OUT, a.claimed_ip, "Alice", 0)
        self.assertTrue(a.closed_within(5))
        inst.wait_line("Alice with IP 127.0.0.1 disconnected")
        # A new session never gets an id that was given before.
        self.assertEqual(b.login("alice"), (LOGIN_OK, "_1"))
        c = self.client(inst)
        self.assertEqual(c.login("Carol"), (LOGIN_OK, "_2"))

    def test_client_versions_compare_number_by_number(self):
        inst = self.start()
        cases = [("1.0.1", LOGIN_OK), ("1.1", LOGIN_OK), ("2.0", LOGIN_OK), ("1.0.10", LOGIN_OK), ("1.0.0", VERSION_TOO_OLD),
                 ("0.9.9", VERSION_TOO_OLD), ("abc", None), ("1..0", None), ("", None)]
        for i, (version, expected) in enumerate(cases):
            with self.subTest(version=version):
                c = self.client(inst)
                c.send(LOG_IN, c.claimed_ip, "user%d" % i, version)
                if expected is None:
                    self.assertTrue(c.closed_within(5), "a version that is not a number closes the connection")
                else:
                    self.assertEqual(c.read_int(), expected)
        inst.wait_line("user4 tried to connect with version 1.0.0 (version 1.0.1 required)")

    def test_a_dropped_connection_frees_its_name(self):
        inst = self.start()
        a = self.client(inst, "Dora")
        a.close()
        inst.wait_line("Dora with IP 127.0.0.1 disconnected")
        self.assertEqual(self.client(inst).login("Dora")[0], LOGIN_OK)

    def test_requests_before_the_log_in_close_the_connection(self):
        inst = self.start()
        for code in (POLL, CANCEL, PROFILE_LIST, RUN, 99):
            with self.subTest(code=code):
                c = self.client(inst)
                c.send(code)
                self.assertTrue(c.closed_within(5))

    def test_a_request_in_another_users_name_closes_only_that_connection(self):
        inst = self.start()
        self.home.add_profile("P")
        victim = self.client(inst, "victim")
        for request in ([RUN, "P", victim.claimed_ip, "victim"], [PROFILE_LIST, victim.claimed_ip, "victim"],
                        [RESTART_SERVER, victim.claimed_ip, "victim"], [LOG_OUT, victim.claimed_ip, "victim", 0]):
            with self.subTest(request=request[0]):
                attacker = self.client(inst, "mallory%d" % request[0])
                attacker.send(*request)
                self.assertTrue(attacker.closed_within(5))
        # The victim's session is untouched.
        victim.send(POLL)
        self.assertEqual(victim.read_int(), NOTHING_PENDING)
        self.assertFalse(inst.has_line("victim with IP 127.0.0.1 disconnected"))

    def test_logging_out_another_session_id_closes_the_own_connection_only(self):
        inst = self.start()
        first = self.client(inst, "Erik")      # id 0
        other = self.client(inst, "Frida")     # id 1
        other.send(LOG_OUT, other.claimed_ip, "Frida", 0)
        self.assertTrue(other.closed_within(5))
        first.send(POLL)
        self.assertEqual(first.read_int(), NOTHING_PENDING)


class Identity(ServerTest):
    def test_bans_match_the_name_or_the_real_address_not_the_claimed_one(self):
        self.home.write("server_bannedclients.dat", "Mallory\n10.1.2.3\n")
        inst = self.start()
        c = self.client(inst)
        self.assertEqual(c.login("mallory")[0], BANNED)
        # The banned address is only what the client claims: the real one is loopback.
        c2 = self.client(inst)
        self.assertEqual(c2.login("Grace")[0], LOGIN_OK)
        inst.wait_line("mallory tried to login (banned)")
        self.home.write("server_bannedclients.dat", "127.0.0.1\n")
        c3 = self.client(inst)
        c3.claimed_ip = "192.168.77.77"
        self.assertEqual(c3.login("Heidi")[0], BANNED)

    def test_whitelist_mode_accepts_a_listed_real_address_or_name(self):
        self.home.write("server_whitelist.dat", "127.0.0.1\n")
        inst = self.start("1")
        self.assertEqual(self.client(inst).login("anybody")[0], LOGIN_OK)

    def test_whitelist_mode_refuses_a_name_whose_claimed_address_is_listed(self):
        self.home.write("server_whitelist.dat", "alice\n10.1.2.3\n")
        inst = self.start("1")
        self.assertEqual(self.client(inst).login("ALICE")[0], LOGIN_OK)
        self.assertEqual(self.client(inst).login("bob")[0], NOT_WHITELISTED)
        inst.wait_line("bob tried to login (not whitelisted)")

    def test_blacklist_mode_refuses_the_real_address(self):
        self.home.write("server_blacklist.dat", "127.0.0.1\n")
        inst = self.start("2")
        self.assertEqual(self.client(inst).login("ivan")[0], BLACKLISTED)

    def test_administrator_level_needs_name_and_real_address(self):
        self.home.write("server_permissions.dat", "fake;10.1.2.3;0\nroot;127.0.0.1;0\nuser;127.0.0.1;1\n")
        inst = self.start()
        for name in ("fake", "user", "nobody"):
            with self.subTest(name=name):
                c = self.client(inst, name)
                c.request(RESTART_SERVER)
                self.assertEqual(c.read_int(), NO_PERMISSION)
                c.request(RESTART_PROGRAM)
                # Refused again: a refusal for no permission does not start the 5 s wait.
                self.assertEqual(c.read_int(), NO_PERMISSION)
        inst.wait_line('fake tried to restart "Vorsa Backup Server" (no permission)')
        root = self.client(inst, "root")
        root.request(RESTART_SERVER)
        self.assertEqual(root.read_int(), ACCEPTED)


class Limits(ServerTest):
    def test_a_line_longer_than_4096_bytes_closes_the_connection(self):
        inst = self.start()
        ok = self.client(inst)
        ok.send(LOG_IN, ok.claimed_ip, "n" * 4096, "1.0.1")
        self.assertEqual(ok.read_int(), LOGIN_OK)
        c = self.client(inst)
        c.send(LOG_IN, c.claimed_ip, "x" * 4097, "1.0.1")
        self.assertTrue(c.closed_within(5))
        inst.wait_line("line longer than 4096 bytes")

    def test_connections_per_address_are_capped(self):
        inst = self.start()
        held = [self.client(inst) for _ in range(8)]
        for c in held:
            self.assertTrue(c.nothing_within(0.05))
        extra = self.client(inst)
        self.assertTrue(extra.closed_within(5))
        inst.wait_line("refused: too many connections")
        # A connection the server has let go frees its place at once, not only when its thread is joined.
        held[0].send(POLL)
        self.assertTrue(held[0].closed_within(5))
        self.assertEqual(self.client(inst).login("next")[0], LOGIN_OK)
        held[1].close()
        # A connection the client closes frees its place once the server has seen the close.
        deadline = time.time() + 10
        while True:
            c = self.client(inst)
            try:
                self.assertEqual(c.login("late")[0], LOGIN_OK)
                break
            except (Closed, ConnectionResetError):
                if time.time() > deadline:
                    raise
                time.sleep(0.2)

    def test_log_in_attempts_are_rate_limited_per_address(self):
        self.home.write("server_bannedclients.dat", "guess\n")
        inst = self.start()
        c = self.client(inst)
        for _ in range(10):
            self.assertEqual(c.login("guess")[0], BANNED)
        c.send(LOG_IN, c.claimed_ip, "guess", "1.0.1")
        self.assertTrue(c.closed_within(5))
        inst.wait_line("Too many log-in attempts from 127.0.0.1")


class StartAndStop(ServerTest):
    def test_started_is_logged_only_after_the_bind_worked(self):
        blocker = socket.socket()
        blocker.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 0)
        blocker.bind(("127.0.0.1", 0))
        blocker.listen(1)
        port = blocker.getsockname()[1]
        try:
            inst = self.start(port=port, wait=False)
            inst.wait_line("Can not start server on port %d" % port)
            self.assertNotIn("Server started", self.home.system_log())
        finally:
            blocker.close()

    def test_started_and_stopped_in_the_system_log(self):
        inst = self.start()
        self.assertIn("Server started", self.home.system_log())
        self.assertEqual(inst.stop(), 0)
        self.assertIn("Server stopped", self.home.system_log())

    def test_a_connected_client_hears_of_the_shut_down_at_its_poll(self):
        inst = self.start()
        c = self.client(inst, "Judy")
        inst.proc.send_signal(signal.SIGTERM)
        time.sleep(0.5)
        c.send(POLL)
        self.assertEqual(c.read_int(), SHUTTING_DOWN)
        self.assertTrue(c.closed_within(10))
        self.assertEqual(inst.proc.wait(20), 0)

    def test_profile_list(self):
        self.home.add_profile("Beta", copymode=6)
        self.home.add_profile("alpha")
        inst = self.start()
        c = self.client(inst, "Kim")
        c.request(PROFILE_LIST)
        self.assertEqual(c.read_int(), ACCEPTED)
        self.assertEqual(c.read_int(), LIST_FOLLOWS)
        d = self.home.dir
        self.assertEqual(c.read_line(),
                         "0,alpha,Never,Manually,Simple copy,{0}/src-alpha,{0}/dst-alpha;"
                         "1,Beta,Never,Manually,Synchronize,{0}/src-Beta,{0}/dst-Beta;".format(d))


if __name__ == "__main__":
    main()
