#!/usr/bin/env python3
"""A TCP relay that holds every piece of data for a fixed time in each
direction: a long link's round trip on loopback, where the kernel offers no
delaying queue discipline. Not a test.

    delayproxy.py LISTEN_PORT TARGET ONE_WAY_DELAY_MS   (127.0.0.1 only)

TARGET is a port, or the path of a Unix socket: then the bytes cross the
loopback link once, not twice, and a limit set on it is the link's.
"""
import asyncio
import sys
import time


async def relay(reader, writer, delay):
    # Data keeps its order; each piece leaves delay after it came.
    queue = asyncio.Queue()

    async def send():
        while True:
            arrived, data = await queue.get()
            wait = arrived + delay - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            if not data:
                writer.close()
                return
            writer.write(data)
            await writer.drain()

    sender = asyncio.create_task(send())
    try:
        while True:
            data = await reader.read(65536)
            queue.put_nowait((time.monotonic(), data))
            if not data:
                break
    except ConnectionError:
        queue.put_nowait((time.monotonic(), b""))
    await sender


async def main():
    listen, target, delay = int(sys.argv[1]), sys.argv[2], float(sys.argv[3]) / 1000

    async def connection(client_reader, client_writer):
        try:
            if target.isdigit():
                server_reader, server_writer = await asyncio.open_connection("127.0.0.1", int(target))
            else:
                server_reader, server_writer = await asyncio.open_unix_connection(target)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(relay(client_reader, server_writer, delay),
                             relay(server_reader, client_writer, delay), return_exceptions=True)

    server = await asyncio.start_server(connection, "127.0.0.1", listen)
    async with server:
        await server.serve_forever()


asyncio.run(main())
