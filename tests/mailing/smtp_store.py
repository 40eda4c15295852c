"""An SMTP server on loopback for the tests and the benchmark, on aiosmtpd.

    python3 smtp_store.py FOLDER    stores each message's data, as received, in FOLDER/message-N.eml
    python3 smtp_store.py --discard  accepts every message and keeps nothing

Prints the port it listens on as its first line, then serves until its input closes or it is killed.
"""
import asyncio
import os
import sys

from aiosmtpd.smtp import SMTP


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        if self.folder is not None:
            self.count += 1
            name = os.path.join(self.folder, "message-%d.eml" % self.count)
            with open(name + ".part", "wb") as f:
                f.write(envelope.original_content)
            with open(os.path.join(self.folder, "message-%d.rcpt" % self.count), "w") as f:
                f.write("\n".join(envelope.rcpt_tos))
            os.rename(name + ".part", name)
        return "250 Message accepted for delivery"


async def main():
    folder = None if sys.argv[1] == "--discard" else sys.argv[1]
    handler = Store(folder)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(handler, decode_data=False, hostname="localhost", ident="test"), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    # Ends when the test closes our input.
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    await reader.read()
    server.close()


asyncio.run(main())
