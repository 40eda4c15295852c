"""The peer of bench_smtp: Python's smtplib sends the same message text, one connection per message, to the
same server, the same commands in the same order.

    python3 smtplib_peer.py PORT COUNT HELO-NAME SENDER RECIPIENT MESSAGE-FILE

MESSAGE-FILE holds the message text as the client sends it after DATA, without its doubled dots and its
final ".". Prints the seconds the COUNT messages took.
"""
import smtplib
import sys
import time

port, count, helo, sender, recipient, path = sys.argv[1:7]
with open(path, "rb") as f:
    message = f.read()
start = time.perf_counter()
for _ in range(int(count)):
    s = smtplib.SMTP("127.0.0.1", int(port), local_hostname=helo)
    s.helo(helo)
    s.mail(sender)
    s.rcpt(recipient)
    s.data(message)
    s.quit()
print("%.6f" % (time.perf_counter() - start))
