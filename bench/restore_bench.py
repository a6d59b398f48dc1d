"""qivRestore's upload of a save file against the curl command uploading the same file.

Measures (see bench/README.md):
1. throughput: qivRestore sending one save file of --file-mib to the host simulator (log-on,
   CLRLIB, CRTSAVF, STOR, exit) against `curl -T` of the same file to the same simulator;
   goal: a ratio of at least 0.9;
2. memory: qivRestore's peak resident memory for a --small-mib and a --large-mib save file;
   goal: the two peaks differ by less than 8 MiB.
Exits 0 when both goals are met.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from demo_setup import BackupSet, ObjectRow, ProgramFolder, Settings
from hostsim.launch import start, stop

REPO = Path(__file__).resolve().parents[1]

USER, PASSWORD = "ZORVA", "SECRET"
SET_NAME, GENERATION, OBJECT = "BENCH", "Monday", "OBJA"
MIB = 1024 * 1024


def read_memory(pid):
    """VmHWM (peak resident set) in KiB, or None once the process is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            match = re.search(r"^VmHWM:\s+(\d+) kB", f.read(), re.M)
    except (FileNotFoundError, ProcessLookupError):
        return None
    return int(match.group(1)) if match else None


def make_save_file(path, mib):
    """A save file of `mib` MiB of incompressible bytes, really on the disk (not a hole)."""
    block = os.urandom(MIB)
    with open(path, "wb") as f:
        for _ in range(mib):
            f.write(block)
        f.flush()
        os.fsync(f.fileno())


def drop_cached(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def quiesce(host_root, source):
    """Same start for both sides: no host copy, earlier writes on the disk, source not cached."""
    for name in os.listdir(host_root / "ZORVARST"):
        os.unlink(host_root / "ZORVARST" / name)
    os.sync()
    drop_cached(source)
    time.sleep(0.5)


def run_restore(binary, folder, runtime):
    """(seconds, peak KiB, output lines) of `qivRestore --set BENCH --generation Monday`."""
    env = dict(os.environ, XDG_RUNTIME_DIR=str(runtime), QT_QPA_PLATFORM="offscreen")
    started = time.monotonic()
    proc = subprocess.Popen([str(binary), "--set", SET_NAME, "--generation", GENERATION],
                            cwd=folder, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    peak = 0
    output = bytearray()
    os.set_blocking(proc.stdout.fileno(), False)
    usage = None
    while usage is None:
        peak = max(peak, read_memory(proc.pid) or 0)
        chunk = proc.stdout.read()
        if chunk:
            output += chunk
        pid, status, rusage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            proc.returncode = os.waitstatus_to_exitcode(status)
            usage = rusage
        else:
            time.sleep(0.01)
    seconds = time.monotonic() - started
    output += proc.stdout.read() or b""
    text = output.decode(errors="replace")
    if proc.returncode != 0 or f"{OBJECT}\t*FILE\t転送完了" not in text:
        raise SystemExit(f"qivRestore failed ({proc.returncode}):\n{text[-3000:]}")
    return seconds, peak, text.count("\n"), usage.ru_utime + usage.ru_stime


def run_curl(source, port):
    """(seconds, CPU seconds) of curl uploading the save file."""
    started = time.monotonic()
    proc = subprocess.Popen(["curl", "-s", "-S", "--ftp-method", "nocwd", "--disable-epsv",
                             "-T", str(source),
                             f"ftp://{USER}:{PASSWORD}@127.0.0.1:{port}/ZORVARST/{OBJECT}"])
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise SystemExit(f"curl failed ({proc.returncode})")
    return time.monotonic() - started, usage.ru_utime + usage.ru_stime


def check_arrived(host_root, source):
    arrived = host_root / "ZORVARST" / OBJECT
    if arrived.stat().st_size != source.stat().st_size:
        raise SystemExit(f"{arrived} has {arrived.stat().st_size} bytes, not "
                         f"{source.stat().st_size}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qivrestore", default=str(REPO / "build/bin/qivRestore"))
    parser.add_argument("--file-mib", type=int, default=1024)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--small-mib", type=int, default=100)
    parser.add_argument("--work-root", default=None)
    # The host is another machine: its writes must not share the PC's disk, or the PC's flush
    # of its list file waits for the host's gigabyte in the same file system journal.
    parser.add_argument("--host-root", default="/dev/shm" if os.path.isdir("/dev/shm") else None,
                        help="where the simulated host keeps its files (default /dev/shm)")
    parser.add_argument("--json", default=None)
    parser.add_argument("--log", default="YES", choices=["YES", "NO"],
                        help="LOG of zorva.ini: whether the progress lines reach the daily log")
    args = parser.parse_args()

    print(f"load average at start: {os.getloadavg()[0]:.2f} on {os.cpu_count()} cores")
    work = Path(tempfile.mkdtemp(prefix="restore-bench-", dir=args.work_root))
    host_proc = host_root = None
    try:
        binary = work / "qivRestore"
        shutil.copy2(args.qivrestore, binary)  # a rebuild during the run changes nothing
        host_root = Path(tempfile.mkdtemp(prefix="restore-bench-host-", dir=args.host_root))
        host_proc, port = start(["serve", "--root", str(host_root), "--port", "0",
                                 "--installed", "--user", USER, "--password", PASSWORD],
                                work / "host.log", timeout=15)
        folder = ProgramFolder(work / "program").create()
        base = work / "save"
        folder.write_settings(Settings(base_dir=f"{base}/", ftp_port=port, mail_port=25,
                                       user=USER, password=PASSWORD, mail="NO", log=args.log,
                                       job_timer=3600000, file_timer=200))
        folder.write_set(SET_NAME, BackupSet("restore bench",
                                             [ObjectRow("BIGLIB", OBJECT, "*FILE")]))
        runtime = work / "run"
        runtime.mkdir(mode=0o700)
        generation = base / SET_NAME / GENERATION
        generation.mkdir(parents=True)
        source = generation / OBJECT

        make_save_file(source, args.file_mib)
        size = source.stat().st_size
        ours, theirs, ratios = [], [], []
        for round_number in range(args.warmup + args.repeats):
            counted = round_number >= args.warmup
            order = ["qivRestore", "curl"] if round_number % 2 == 0 else ["curl", "qivRestore"]
            times, cpu = {}, {}
            for side in order:
                quiesce(host_root, source)
                if side == "curl":
                    times[side], cpu[side] = run_curl(source, port)
                else:
                    times[side], peak, lines, cpu[side] = run_restore(binary, folder.path,
                                                                      runtime)
                check_arrived(host_root, source)
            ratio = times["curl"] / times["qivRestore"]
            print(f"round {round_number + 1}{'' if counted else ' (warm-up)'}: "
                  f"qivRestore {size / times['qivRestore'] / 1e6:.1f} MB/s "
                  f"({times['qivRestore']:.2f} s, CPU {cpu['qivRestore']:.2f} s, {lines} output "
                  f"lines, peak {peak} KiB), curl {size / times['curl'] / 1e6:.1f} MB/s "
                  f"({times['curl']:.2f} s, CPU {cpu['curl']:.2f} s), "
                  f"ratio {ratio:.3f}")
            if counted:
                ours.append(size / times["qivRestore"] / 1e6)
                theirs.append(size / times["curl"] / 1e6)
                ratios.append(ratio)
        ratio = statistics.median(ours) / statistics.median(theirs)
        print(f"throughput: qivRestore {statistics.median(ours):.1f} MB/s, "
              f"curl {statistics.median(theirs):.1f} MB/s, ratio {ratio:.3f} (goal >= 0.9)")

        quiesce(host_root, source)
        _, large_peak, _, _ = run_restore(binary, folder.path, runtime)
        os.unlink(source)
        make_save_file(source, args.small_mib)
        quiesce(host_root, source)
        _, small_peak, _, _ = run_restore(binary, folder.path, runtime)
        growth = (large_peak - small_peak) / 1024
        print(f"memory: peak {small_peak} KiB with {args.small_mib} MiB, {large_peak} KiB with "
              f"{args.file_mib} MiB: {growth:+.1f} MiB (goal < 8 MiB)")
        if args.json:
            Path(args.json).write_text(json.dumps({
                "file_bytes": size, "qivrestore_mb_s": ours, "curl_mb_s": theirs,
                "round_ratios": ratios, "ratio": ratio, "small_peak_kib": small_peak,
                "large_peak_kib": large_peak}, indent=2))
        return 0 if ratio >= 0.9 and growth < 8 else 1
    finally:
        if host_proc:
            stop(host_proc)
        shutil.rmtree(work, ignore_errors=True)
        if host_root:
            shutil.rmtree(host_root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
