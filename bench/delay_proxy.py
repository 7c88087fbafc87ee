#!/usr/bin/env python3
"""A TCP proxy that gives a connection a round trip of its own, for the
remote benchmark (the kernel here has no netem): what the client sends goes
on RTT_MS after it came, the answers at once (the event loop's timers are
good to a millisecond, so the whole round trip is spent one way). Bytes keep
their order.

    delay_proxy.py LISTEN_HOST LISTEN_PORT TARGET_HOST TARGET_PORT RTT_MS
"""
import asyncio
import sys


async def pump(reader, writer, delay):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def send():
        while True:
            due, data = await queue.get()
            if data is None:
                break
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
        writer.close()

    sender = asyncio.create_task(send())
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            queue.put_nowait((loop.time() + delay, data))
    finally:
        queue.put_nowait((0, None))
        await sender


async def main():
    listen_host, listen_port, target_host, target_port, rtt_ms = sys.argv[1:6]
    delay = float(rtt_ms) / 1000.0

    async def connected(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection(target_host, int(target_port))
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pump(client_reader, server_writer, delay), pump(server_reader, client_writer, 0),
                             return_exceptions=True)

    server = await asyncio.start_server(connected, listen_host, int(listen_port))
    print("listening", flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
