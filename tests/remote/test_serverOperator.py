"""The operator's console (standard input without a window): messages, kick, block, ban,
restarts and the start command's checks."""

import socket
import subprocess
import time

from serverTestSupport import *


class Operator(ServerTest):
    def test_send_takes_one_word_or_a_quoted_text_and_waits_for_the_receipt(self):
        inst = self.start()
        alice, bob = self.client(inst, "alice"), self.client(inst, "bob")
        inst.console('send broadcast "hello   all of you"')
        for c in (alice, bob):
            self.assertEqual(c.read_int(), MESSAGE)
            # Runs of blanks are reduced to one before the command is read.
            self.assertEqual(c.read_line(), "hello all of you")
        # Until a client confirms the message it receives no further one.
        inst.console("send alice second message")
        self.assertTrue(alice.nothing_within(1))
        alice.send(MESSAGE_RECEIVED, alice.claimed_ip, "alice", 27)
        time.sleep(0.5)  # the receipt has no answer: give the server a moment to read it
        inst.console("send ALICE third message")
        self.assertEqual(alice.read_int(), MESSAGE)
        self.assertEqual(alice.read_line(), "third")
        self.assertTrue(bob.nothing_within(0.5))

    def test_kick_disconnects_at_the_next_poll(self):
        inst = self.start()
        mia, ned = self.client(inst, "Mia"), self.client(inst, "Ned")
        inst.console("kick client mia")
        inst.wait_line("Kicking client Mia ...")
        ned.send(POLL)
        self.assertEqual(ned.read_int(), NOTHING_PENDING)
        mia.send(POLL)
        self.assertEqual(mia.read_int(), KICKED)
        self.assertTrue(mia.closed_within(10))
        inst.wait_line("Client Mia has been kicked from the server")
        inst.console("kick client nobody")
        inst.wait_line('No client "nobody" found')

    def test_blocked_commands_are_answered_with_the_block_reason(self):
        self.home.add_profile("P")
        inst = self.start()
        c = self.client(inst, "Otto")
        inst.console("block client 127.0.0.1")
        inst.wait_line("Client Otto blocked")
        c.request(RUN, "P")
        self.assertEqual((c.read_int(), c.read_int()), (BLOCKED, -1))
        c.request(PROFILE_LIST)
        self.assertEqual((c.read_int(), c.read_int()), (BLOCKED, -1))
        inst.console("unblock client otto")
        inst.wait_line("Client Otto unblocked")
        c.request(PROFILE_LIST)
        self.assertEqual(c.read_int(), ACCEPTED)

    def test_ban_and_unban(self):
        inst = self.start()
        inst.console("ban client Pia")
        inst.wait_line("Client Pia banned")
        self.assertEqual(self.client(inst).login("pia")[0], BANNED)
        inst.console("unban client PIA")
        inst.wait_line("Client Pia unbanned")
        self.assertEqual(self.client(inst).login("pia")[0], LOGIN_OK)

    def test_lists_and_modes_from_the_console(self):
        inst = self.start()
        inst.console("whitelist add Quinn")
        inst.wait_line('Client "quinn" successfully added to the whitelist')
        inst.console("mode whitelist")
        inst.wait_line("Users whitelisted: 1")
        self.assertEqual(self.client(inst).login("QUINN")[0], LOGIN_OK)
        self.assertEqual(self.client(inst).login("Rita")[0], NOT_WHITELISTED)
        inst.console("whitelist remove nobody")
        inst.wait_line('Error. Client "nobody" not found.')
        self.assertEqual(self.home.read("server_whitelist.dat"), "quinn\n")

    def test_start_checks_the_port(self):
        inst = self.start()
        inst.console("server stop")
        inst.wait_line("Server listening on port %d stopped" % inst.port)
        self.assertIn("Server stopped", self.home.system_log())
        for command, line in (("server start port:70000", 'Parameter "70000" incorrect: port must be a valid port between 1 and 65535!'),
                              ("server start port:0", 'Parameter "0" incorrect: port must be a valid port between 1 and 65535!'),
                              ("server start port:abc", 'Parameter "abc" incorrect: port must be a number!'),
                              ("server start 4021", "Unknown parameter(s): type /? for help\""),
                              ("server stop now", "Too much parameters: type /? for help\""),
                              ("frobnicate", 'Parameter "frobnicate" unknown: type /? for help"')):
            with self.subTest(command=command):
                inst.console(command)
                inst.wait_line(line)
        self.assertEqual(self.home.system_log().count("Server started"), 1)
        # The highest port is in the range.
        inst.console("server start port:65535 online")
        inst.wait_line("Starting server on port 65535 ...")
        time.sleep(0.5)
        self.assertFalse(inst.has_line('Parameter "65535" incorrect'))

    def test_clientlist(self):
        inst = self.start()
        self.client(inst, "Sam")
        inst.console("clientlist")
        inst.wait_line("Sam (127.0.0.1) since ")


class Restarts(ServerTest):
    def test_an_administrator_restarts_the_server_and_clients_hear_of_it(self):
        self.home.write("server_permissions.dat", "root;127.0.0.1;0\n")
        inst = self.start("2")  # blacklist mode survives the restart
        root, tom = self.client(inst, "root"), self.client(inst, "Tom")
        root.request(RESTART_SERVER)
        self.assertEqual(root.read_int(), ACCEPTED)
        inst.wait_line("ROOT with IP 127.0.0.1 is restarting Server. One moment please ...")
        for c in (root, tom):
            c.send(POLL)
            self.assertEqual(c.read_int(), SERVER_RESTARTING)
        for c in (root, tom):
            self.assertTrue(c.closed_within(15))
        deadline = time.time() + 20
        while "Server restarted" not in self.home.system_log() and time.time() < deadline:
            time.sleep(0.1)
        log = self.home.system_log()
        self.assertIn("Server restarted", log)
        self.assertNotIn("Server stopped", log)
        self.home.write("server_blacklist.dat", "uma\n")
        self.assertEqual(self.client(inst).login("Uma")[0], BLACKLISTED)

    def test_an_administrator_restarts_the_program_on_the_same_port(self):
        self.home.write("server_permissions.dat", "root;127.0.0.1;0\n")
        inst = self.start("1", "online")
        self.home.write("server_whitelist.dat", "root\n")
        root = self.client(inst, "root")
        root.request(RESTART_PROGRAM)
        self.assertEqual(root.read_int(), ACCEPTED)
        inst.wait_line("root is restarting Vorsa Backup")
        time.sleep(2)
        root.send(POLL)
        self.assertEqual(root.read_int(), PROGRAM_RESTARTING)
        self.assertEqual(inst.proc.wait(30), 0)
        try:
            deadline = time.time() + 30
            while time.time() < deadline:
                try:
                    c = Client(inst.port)
                    break
                except OSError:
                    time.sleep(0.2)
            self.clients.append(c)
            # The new instance runs the server in the same mode.
            self.assertEqual(c.login("viktor")[0], NOT_WHITELISTED)
            self.assertEqual(Client(inst.port).login("root")[0], LOGIN_OK)
            self.assertIn("Vorsa Backup restarted", self.home.system_log())
        finally:
            inst.hand_over("-exit")
            deadline = time.time() + 30
            while "Vorsa Backup closed" not in self.home.system_log().split("Vorsa Backup restarted")[-1] \
                    and time.time() < deadline:
                time.sleep(0.2)


if __name__ == "__main__":
    main()
