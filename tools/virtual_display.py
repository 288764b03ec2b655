"""A virtual display of its own for a window program under test or under mutation."""
import os
import shutil
import subprocess


def start_display(*options):
    """Starts Xvfb on a display that it picks itself, so that parallel runs never share one, with
    any further server options: (server, name such as ":3"), or (None, None) when no server could
    be started."""
    if not shutil.which("Xvfb"):
        return None, None
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", *options], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if number.strip() and server.poll() is None:
        return server, ":" + number.decode().strip()
    server.kill()
    server.wait()
    return None, None
