"""Download benchmark of the transfer agent qivftp (see bench/README.md).

Two figures (three with --tls), measured against the host simulator on this machine:

1. Throughput: qivftp runs a complete backup of large save files, and the
   `curl` command fetches the very same save files from the same simulator
   into the same file system (rounds alternate which side goes first). Each
   side is timed per file from the moment its local file appears until the
   complete file is there (qivftp: its hidden temporary file is created ->
   closed and renamed to the final name; curl: its output file is created ->
   closed), observed with inotify, so the host's save job, the poll period,
   the deletes and the programs' start-up stay outside. Throughput = bytes /
   sum of the per-file times; the medians over the counted rounds count.

2. Peak memory: qivftp backs up one save file of --small-mib and then one of
   --large-mib while /proc/<pid>/status (VmHWM, VmRSS) is sampled. The peak
   must not grow with the file size.

3. With --tls: qivftp backs the same save files up over explicit TLS (a
   second simulator with a throw-away CA, [HOST] TLS=EXPLICIT and CAFILE) and
   over plain FTP in the same rounds; its TLS throughput must reach 0.8 of
   the plain one. curl over TLS fetches them too, showing the simulator's pace.

    /usr/bin/python3 -m bench.download_bench [--repeats 5] [--files 2 --file-mib 1024] [--tls]

It needs a built qivftp (build/bin/qivftp or --qivftp), the curl command
and Debian's python3 with pyftpdlib. Everything it writes goes below one
temporary folder (--work-root, default the system's temporary folder) that is
removed at the end; large files are removed after every run. Exit status 0
when both goals are met, 1 when not.
"""

import argparse
import ctypes
import ctypes.util
import json
import os
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

from demo_setup import BackupSet, ObjectRow, ProgramFolder, Settings
from hostsim.launch import start, stop

REPO = Path(__file__).resolve().parents[1]
PYTHON = "/usr/bin/python3"  # Debian's, which has pyftpdlib

USER, PASSWORD = "ZORVA", "SECRET"
SET_NAME = "BENCH"
LIBRARY = "BIGLIB"
MIB = 1024 * 1024
WEEKDAYS = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]
PART_NAME = re.compile(r"\.(?P<name>[A-Z0-9#]+)\.[0-9a-f]{8}\.part")


# --- inotify, through libc

IN_CLOSE_WRITE = 0x00000008
IN_MOVED_TO = 0x00000080
IN_CREATE = 0x00000100
_EVENT = struct.Struct("iIII")

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)


class FolderWatch:
    """When files appear, fill up and are complete in one folder.

    Each file is known by its final name and records (monotonic seconds):
      created  - the file, or qivftp's hidden temporary file for it, appeared
      full     - its size was first seen at the expected size (polled every
                 `poll` seconds while it is written): what came after that is
                 the completion step, such as a flush to disk
      closed   - the writer closed it
      moved    - (temporary files only) it was renamed to its final name
    A file is complete when it is closed and, if written under a temporary
    name, renamed: whichever of the two comes last.
    """

    def __init__(self, folder, expected_size, poll=0.002):
        self.folder = Path(folder)
        self.expected = expected_size
        self.poll = poll
        self.files = {}  # final name -> record
        self.fd = _libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        mask = IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE
        if _libc.inotify_add_watch(self.fd, str(self.folder).encode(), mask) < 0:
            raise OSError(ctypes.get_errno(), f"inotify_add_watch {self.folder}")

    def close(self):
        os.close(self.fd)

    def pump(self, until):
        """Handle events and size polls until `until()` is true."""
        while not until():
            ready, _, _ = select.select([self.fd], [], [], self.poll)
            now = time.monotonic()
            if ready:
                self._read_events(now)
            self._poll_sizes(now)
        self._read_events(time.monotonic())

    def _read_events(self, now):
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return
        offset = 0
        while offset < len(data):
            _, mask, _, length = _EVENT.unpack_from(data, offset)
            raw = data[offset + _EVENT.size: offset + _EVENT.size + length]
            offset += _EVENT.size + length
            self._event(mask, raw.rstrip(b"\0").decode(errors="replace"), now)

    def _event(self, mask, name, now):
        part = PART_NAME.fullmatch(name)
        final = part["name"] if part else name
        if mask & IN_CREATE:
            if part or final not in self.files or self.files[final]["temporary"] is False:
                self.files[final] = {"created": now, "full": None, "closed": None,
                                     "moved": None, "temporary": bool(part),
                                     "path": self.folder / name}
            return
        record = self.files.get(final)
        if record is None:
            return
        if mask & IN_MOVED_TO and not part and record["temporary"]:
            record["moved"] = now
            record["path"] = self.folder / name
        if mask & IN_CLOSE_WRITE:
            record["closed"] = now

    def _poll_sizes(self, now):
        for record in self.files.values():
            if record["full"] is not None or record["closed"] is not None:
                continue
            try:
                if os.stat(record["path"]).st_size >= self.expected:
                    record["full"] = now
            except FileNotFoundError:
                pass

    @staticmethod
    def _complete(record):
        if record["closed"] is None:
            return None
        if record["temporary"]:
            return None if record["moved"] is None else max(record["closed"], record["moved"])
        return record["closed"]

    def spans(self, names):
        """[(name, seconds until complete, seconds until the last byte)]; raises if one is missing."""
        out = []
        for name in names:
            record = self.files.get(name)
            done = self._complete(record) if record else None
            if done is None:
                raise RuntimeError(f"{name}: no complete download seen in {self.folder} "
                                   f"(seen: {self.files})")
            full = record["full"] if record["full"] is not None else record["closed"]
            out.append((name, done - record["created"], full - record["created"]))
        return out


# --- processes

class Host:
    """The host simulator, serving `root` on a free port."""

    def __init__(self, root, log_path, *options, rate=0):
        self.root = Path(root)
        self.rate = rate  # bytes per second the host sends at most (0: no limit)
        self.root.mkdir(parents=True, exist_ok=True)
        self.proc, self.port = start(
            ["serve", "--root", str(self.root), "--port", "0", "--installed", "--user", USER,
             "--password", PASSWORD, "--job-delay", "0", "--object-delay", "0", *options],
            log_path, timeout=15)

    def control(self, **settings):
        tmp = self.root / "control.tmp"
        tmp.write_text(json.dumps({"rate": self.rate, **settings}))
        os.replace(tmp, self.root / "hostsim-control.json")

    def make_objects(self, names):
        for name in names:
            path = self.root / LIBRARY / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(f"object {name} of the download benchmark\n".encode() * 64)

    def drop_cached(self, relatives):
        """Drop the page cache of host files (their holes read as cached zero pages)."""
        for relative in relatives:
            fd = os.open(self.root / relative, os.O_RDONLY)
            try:
                os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            finally:
                os.close(fd)

    def close(self):
        stop(self.proc)
        self.proc.stdout.close()


def read_memory(pid):
    """(VmHWM, VmRSS) in KiB, or None once the process is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            text = f.read()
    except (FileNotFoundError, ProcessLookupError):
        return None
    values = dict(re.findall(r"^(VmHWM|VmRSS):\s+(\d+) kB", text, re.M))
    if "VmHWM" not in values:
        return None  # a zombie has no memory lines
    return int(values["VmHWM"]), int(values["VmRSS"])


def quiesce():
    """Let earlier writes reach the disk so that they do not slow the next transfer."""
    os.sync()
    time.sleep(0.5)


# --- qivftp

@dataclass
class AgentRun:
    spans: list               # [(name, seconds to complete, seconds to last byte)]
    peak_hwm_kib: int
    peak_rss_kib: int
    result_log: str
    daily_lines: int
    daily_bytes: int
    seconds: float            # the whole process
    sizes: dict = field(default_factory=dict)


class Agent:
    """A program folder for qivftp wired to the host, and runs of `qivftp BENCH` in it."""

    def __init__(self, binary, work, host, **tls):
        self.binary = Path(binary)
        self.host = host
        self.folder = ProgramFolder(work / "program").create()
        self.base = work / "save"
        self.base.mkdir()
        self.runtime = work / "run"
        self.runtime.mkdir(mode=0o700)
        settings = Settings(base_dir=f"{self.base}/", ftp_port=host.port, mail_port=25,
                            user=USER, password=PASSWORD, mail="NO", log="YES",
                            job_timer=600000, file_timer=200, **tls)
        self.folder.write_settings(settings)

    def generation_folder(self):
        return self.base / SET_NAME / WEEKDAYS[time.localtime().tm_wday]

    def run(self, objects, size, keep_host_copies):
        """One backup of `objects` padded to `size` bytes each."""
        rows = [ObjectRow(LIBRARY, name, "*FILE") for name in objects]
        self.folder.write_set(SET_NAME, BackupSet("Bench", rows, daily_kind="2",
                                                  weekdays="1111111"))
        control = {"save_file_size": size}
        if keep_host_copies:
            # The save files stay on the host so that curl can fetch the same files.
            control["refuse"] = {f"DELE {SET_NAME}/": True}
        self.host.control(**control)
        for old in self.folder.log_folder.iterdir():
            old.unlink()

        generation = self.generation_folder()
        generation.mkdir(parents=True, exist_ok=True)
        watch = FolderWatch(generation, size)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=str(self.runtime))
        peak_hwm = peak_rss = 0
        started = time.monotonic()
        proc = subprocess.Popen([str(self.binary), SET_NAME], cwd=self.folder.path, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        next_sample = 0.0
        try:
            def finished():
                nonlocal peak_hwm, peak_rss, next_sample
                now = time.monotonic()
                if now >= next_sample:
                    next_sample = now + 0.01
                    memory = read_memory(proc.pid)
                    if memory:
                        peak_hwm = max(peak_hwm, memory[0])
                        peak_rss = max(peak_rss, memory[1])
                if now - started > 1800:
                    raise RuntimeError("qivftp still running after 30 minutes")
                return proc.poll() is not None
            watch.pump(finished)
        finally:
            stop(proc)
            watch.close()
        seconds = time.monotonic() - started

        if generation != self.generation_folder():
            raise RuntimeError("the run crossed midnight; run the benchmark again")
        # Save files only: SHA256SUMS.txt (a '.' in its name) lies beside them.
        sizes = {p.name: p.stat().st_size for p in generation.iterdir() if "." not in p.name}
        wanted = {name.replace("*", "#", 1): size for name in objects}
        if sizes != wanted:
            raise RuntimeError(f"generation folder holds {sizes}, expected {wanted}")
        results = [p.name for p in self.folder.log_folder.glob("APP-*.log")]
        daily = b"".join(p.read_bytes() for p in self.folder.log_folder.glob("[0-9]*.log"))
        return AgentRun(spans=watch.spans(wanted), peak_hwm_kib=peak_hwm, peak_rss_kib=peak_rss,
                        result_log=results[0] if results else "(none)",
                        daily_lines=daily.count(b"\r\n"), daily_bytes=len(daily),
                        seconds=seconds, sizes=sizes)

    def clear_generation(self):
        shutil.rmtree(self.base / SET_NAME, ignore_errors=True)


# --- curl

@dataclass
class CurlRun:
    spans: list
    seconds: float            # the processes, log-on included
    flush_seconds: float      # an fsync of the output files afterwards, for comparison


def run_curl(host, names, size, folder, options=()):
    """One `curl` command per save file, as the same user, binary, no CWD, no EPSV."""
    folder.mkdir(parents=True, exist_ok=True)
    watch = FolderWatch(folder, size)
    total = 0.0
    try:
        for name in names:
            url = f"ftp://{USER}:{PASSWORD}@127.0.0.1:{host.port}/{SET_NAME}/{name}"
            started = time.monotonic()
            proc = subprocess.Popen(["curl", "-s", "-S", "--ftp-method", "nocwd",
                                     "--disable-epsv", *options, "-o", str(folder / name),
                                     url])
            watch.pump(lambda: proc.poll() is not None)
            total += time.monotonic() - started
            if proc.returncode != 0:
                raise RuntimeError(f"curl {url} failed with {proc.returncode}")
            if (folder / name).stat().st_size != size:
                raise RuntimeError(f"curl fetched {(folder / name).stat().st_size} bytes of {name}")
        spans = watch.spans(names)
    finally:
        watch.close()
    flush_started = time.monotonic()
    for name in names:
        fd = os.open(folder / name, os.O_RDONLY)
        os.fsync(fd)
        os.close(fd)
    flush = time.monotonic() - flush_started
    for name in names:
        (folder / name).unlink()
    return CurlRun(spans=spans, seconds=total, flush_seconds=flush)


# --- the benchmark

def throughput(size, spans):
    """MB/s (10^6 bytes per second) over the sum of the spans."""
    return size * len(spans) / sum(s[1] for s in spans) / 1e6


def mb_s(value):
    return f"{value:8.1f} MB/s"


def throughput_phase(args, agent, host, work, baseline=None):
    names = [f"OBJ{chr(ord('A') + i)}" for i in range(args.files)]
    size = args.file_mib * MIB
    host.make_objects(names)
    rounds = []  # (qivftp AgentRun, CurlRun) of each counted round
    baseline_rounds = []  # the AgentRun of qivftp without checksums, when one is compared
    print(f"throughput: {args.files} save file(s) of {args.file_mib} MiB "
          f"({args.files * size / 2**30:.2f} GiB per run), {args.warmup} warm-up and "
          f"{args.repeats} counted round(s)", flush=True)

    def measure_agent(label, runner=agent, name="qivftp"):
        quiesce()
        run = runner.run(names, size, keep_host_copies=True)
        if "正常完了" not in run.result_log:
            print(f"  note: result log {run.result_log}", flush=True)
        print(f"  {label} {name} {mb_s(throughput(size, run.spans))}  "
              + "  ".join(f"{n} {t:.3f} s (last byte at {f:.3f} s)" for n, t, f in run.spans)
              + f"  peak RSS {run.peak_hwm_kib / 1024:.1f} MiB, {run.daily_lines} log lines",
              flush=True)
        runner.clear_generation()
        return run

    def measure_baseline(label):
        return measure_agent(label, baseline, "qivftp without checksums") if baseline else None

    def measure_curl(label):
        # qivftp fetched files that the save job had just written and no one had read; curl
        # gets the same: the host's cached pages of the files are dropped first.
        host.drop_cached([f"{SET_NAME}/{name}" for name in names])
        quiesce()
        result = run_curl(host, names, size, work / "curl")
        print(f"  {label} curl   {mb_s(throughput(size, result.spans))}  "
              + "  ".join(f"{n} {t:.3f} s" for n, t, _ in result.spans)
              + f"  (processes {result.seconds:.3f} s, fsync afterwards "
              f"{result.flush_seconds:.3f} s)", flush=True)
        return result

    # The host's save files exist once qivftp ran (its deletes are refused), so the first
    # round starts with qivftp; after that the order alternates, so that neither side always
    # comes first.
    for number in range(1, args.warmup + args.repeats + 1):
        counted = number > args.warmup
        label = f"round {number - args.warmup}" if counted else "warm-up"
        if number % 2 == 1:
            agent_run = measure_agent(label)
            baseline_run = measure_baseline(label)
            curl_run = measure_curl(label)
        else:
            curl_run = measure_curl(label)
            baseline_run = measure_baseline(label)
            agent_run = measure_agent(label)
        if counted:
            rounds.append((agent_run, curl_run))
            baseline_rounds.append(baseline_run)
    for name in names:  # the host's copies of the save files
        path = host.root / SET_NAME / name
        if path.exists():
            path.unlink()

    def rate(spans, extra=0.0, column=1):
        return size * len(spans) / (sum(s[column] for s in spans) + extra) / 1e6

    agent_rates = [rate(a.spans) for a, _ in rounds]
    curl_rates = [rate(c.spans) for _, c in rounds]
    durable_rates = [rate(c.spans, c.flush_seconds) for _, c in rounds]
    compared = {}
    if baseline:
        baseline_rates = [rate(b.spans) for b in baseline_rounds]
        compared = {
            "baseline_mb_s": statistics.median(baseline_rates),
            "checksum_ratio": statistics.median(agent_rates) / statistics.median(baseline_rates),
            "baseline_runs_mb_s": baseline_rates,
        }
    return {
        **compared,
        "files": args.files, "file_bytes": size, "rounds": len(rounds),
        "qivftp_mb_s": statistics.median(agent_rates),
        "curl_mb_s": statistics.median(curl_rates),
        "ratio": statistics.median(agent_rates) / statistics.median(curl_rates),
        "round_ratios": [a / c for a, c in zip(agent_rates, curl_rates)],
        "qivftp_to_last_byte_mb_s": statistics.median(rate(a.spans, column=2) for a, _ in rounds),
        "curl_plus_fsync_mb_s": statistics.median(durable_rates),
        "ratio_to_curl_plus_fsync": statistics.median(agent_rates) / statistics.median(durable_rates),
        "qivftp_log_lines": statistics.median(a.daily_lines for a, _ in rounds),
        "qivftp_peak_rss_kib": max(a.peak_hwm_kib for a, _ in rounds),
        "qivftp_runs_mb_s": agent_rates,
        "curl_runs_mb_s": curl_rates,
    }


def memory_phase(args, agent, host):
    out = {}
    for label, mib in (("small", args.small_mib), ("large", args.large_mib)):
        name = "MEM" + label[0].upper()
        host.make_objects([name])
        peaks = []
        for _ in range(args.memory_repeats):
            quiesce()
            run = agent.run([name], mib * MIB, keep_host_copies=False)
            peaks.append(run.peak_hwm_kib)
            print(f"  memory: one save file of {mib} MiB: peak RSS (VmHWM) "
                  f"{run.peak_hwm_kib / 1024:.1f} MiB, highest VmRSS sample "
                  f"{run.peak_rss_kib / 1024:.1f} MiB, {mb_s(throughput(mib * MIB, run.spans))}, "
                  f"{run.daily_lines} log lines", flush=True)
            agent.clear_generation()
        out[label] = {"mib": mib, "peak_kib": max(peaks), "runs_kib": peaks}
    out["difference_kib"] = out["large"]["peak_kib"] - out["small"]["peak_kib"]
    return out


def tls_phase(args, plain, tls, ca, work):
    """qivftp over explicit TLS against plain FTP, rounds alternating which goes first, and
    curl over TLS against the same host for comparison. `plain` and `tls`: (Agent, Host)."""
    names = [f"TLS{chr(ord('A') + i)}" for i in range(args.files)]
    size = args.file_mib * MIB
    for _, host in (plain, tls):
        host.make_objects(names)
    print(f"tls: {args.files} save file(s) of {args.file_mib} MiB, qivftp over plain FTP and "
          f"over explicit TLS, {args.warmup} warm-up and {args.repeats} counted round(s)",
          flush=True)
    rates = {"plain": [], "tls": [], "curl_tls": []}
    for number in range(1, args.warmup + args.repeats + 1):
        label = f"round {number - args.warmup}" if number > args.warmup else "warm-up"
        sides = [("plain", plain), ("tls", tls)]
        for key, (agent, _) in sides if number % 2 else reversed(sides):
            quiesce()
            run = agent.run(names, size, keep_host_copies=True)
            agent.clear_generation()
            print(f"  {label} qivftp {key:5} {mb_s(throughput(size, run.spans))}", flush=True)
            if number > args.warmup:
                rates[key].append(throughput(size, run.spans))
        tls[1].drop_cached([f"{SET_NAME}/{name}" for name in names])
        quiesce()
        curl = run_curl(tls[1], names, size, work / "curl-tls", ("--ssl-reqd", "--cacert", ca))
        print(f"  {label} curl   tls   {mb_s(throughput(size, curl.spans))}", flush=True)
        if number > args.warmup:
            rates["curl_tls"].append(throughput(size, curl.spans))
    medians = {f"{key}_mb_s": statistics.median(values) for key, values in rates.items()}
    return {**medians, "ratio": medians["tls_mb_s"] / medians["plain_mb_s"],
            **{f"{key}_runs_mb_s": values for key, values in rates.items()}}


def start_tls_side(binary, work, rate):
    """A host that speaks only explicit TLS with a throw-away CA, and a qivftp that trusts it."""
    (work / "tls").mkdir()
    host = Host(work / "tls" / "host", work / "hostsim-tls.log", "--tls", "explicit",
                "--tls-dir", str(work / "tls"), rate=rate)
    ca = str(work / "tls" / "ca.pem")
    return Agent(binary, work / "tls", host, host_tls="EXPLICIT", host_ca=ca), host, ca


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--qivftp", default=str(REPO / "build/bin/qivftp"))
    parser.add_argument("--baseline-qivftp", default=None,
                        help="a qivftp built without checksums (a commit before them): its "
                             "throughput is measured in the same rounds for comparison")
    parser.add_argument("--files", type=int, default=2, help="save files per run (default 2)")
    parser.add_argument("--file-mib", type=int, default=1024,
                        help="size of each save file in MiB (default 1024)")
    parser.add_argument("--repeats", type=int, default=5,
                        help="counted rounds of qivftp and curl; the medians count (default 5)")
    parser.add_argument("--warmup", type=int, default=1,
                        help="rounds run first and not counted (default 1)")
    parser.add_argument("--small-mib", type=int, default=100)
    parser.add_argument("--large-mib", type=int, default=1024)
    parser.add_argument("--memory-repeats", type=int, default=1)
    parser.add_argument("--skip-throughput", action="store_true")
    parser.add_argument("--skip-memory", action="store_true")
    parser.add_argument("--work-root", default=None,
                        help="where the temporary folder goes (default: the system's)")
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--host-rate", type=float, default=0, metavar="MB_S",
                        help="the host sends at most this many MB/s, as a network link would "
                             "(117 for gigabit Ethernet; default: loopback's full speed)")
    parser.add_argument("--tls", action="store_true",
                        help="also compare qivftp over explicit TLS with plain FTP")
    args = parser.parse_args()
    if not os.access(args.qivftp, os.X_OK):
        parser.error(f"no qivftp binary at {args.qivftp}: build first")
    if shutil.which("curl") is None:
        parser.error("the curl command is missing")

    work = Path(tempfile.mkdtemp(prefix="zorva-download-bench-", dir=args.work_root))
    host = tls_host = None
    figures = {}
    load = os.getloadavg()[0]
    print(f"load average at start: {load:.2f} on {os.cpu_count()} CPUs", flush=True)
    if load > 0.5:
        print("  warning: the machine is busy; other work skews the figures", flush=True)
    try:
        # A copy, so that a rebuild while the benchmark runs changes nothing half-way.
        binary = work / "qivftp"
        shutil.copy2(args.qivftp, binary)
        rate = int(args.host_rate * 1e6)
        if rate:
            print(f"the host sends at most {args.host_rate:.0f} MB/s", flush=True)
        host = Host(work / "host", work / "hostsim.log", rate=rate)
        agent = Agent(binary, work, host)
        baseline = None
        if args.baseline_qivftp:
            (work / "baseline").mkdir()
            shutil.copy2(args.baseline_qivftp, work / "baseline" / "qivftp")
            baseline = Agent(work / "baseline" / "qivftp", work / "baseline", host)
        if not args.skip_throughput:
            figures["throughput"] = throughput_phase(args, agent, host, work, baseline)
        if args.tls:
            tls_agent, tls_host, ca = start_tls_side(binary, work, rate)
            figures["tls"] = tls_phase(args, (agent, host), (tls_agent, tls_host), ca, work)
        if not args.skip_memory:
            print(f"memory: one save file of {args.small_mib} MiB, then one of "
                  f"{args.large_mib} MiB", flush=True)
            figures["memory"] = memory_phase(args, agent, host)
    finally:
        for started in (host, tls_host):
            if started:
                started.close()
        shutil.rmtree(work, ignore_errors=True)

    print()
    if "throughput" in figures:
        t = figures["throughput"]
        print(f"qivftp  {mb_s(t['qivftp_mb_s'])}   (median of {t['rounds']}; "
              f"up to its last byte received: {mb_s(t['qivftp_to_last_byte_mb_s']).strip()})")
        print(f"curl    {mb_s(t['curl_mb_s'])}   (median of {t['rounds']}; "
              f"with an fsync of its files added: {mb_s(t['curl_plus_fsync_mb_s']).strip()})")
        print(f"ratio   {t['ratio']:8.3f}        (goal: at least 0.95; per round: "
              + ", ".join(f"{r:.2f}" for r in t["round_ratios"]) + ")")
        print(f"ratio to curl with fsync added: {t['ratio_to_curl_plus_fsync']:.3f} "
              "(goal: at least 1.0)")
        if "baseline_mb_s" in t:
            print(f"qivftp without checksums {mb_s(t['baseline_mb_s'])}; with them "
                  f"{t['checksum_ratio']:.3f} of that (goal: at least 0.95)")
    if "tls" in figures:
        t = figures["tls"]
        print(f"qivftp over TLS {mb_s(t['tls_mb_s'])}, over plain FTP {mb_s(t['plain_mb_s'])}: "
              f"{t['ratio']:.3f} (goal: at least 0.8); curl over TLS {mb_s(t['curl_tls_mb_s'])}")
    if "memory" in figures:
        m = figures["memory"]
        print(f"peak RSS, {m['small']['mib']} MiB save file: {m['small']['peak_kib'] / 1024:.1f} MiB")
        print(f"peak RSS, {m['large']['mib']} MiB save file: {m['large']['peak_kib'] / 1024:.1f} MiB")
        print(f"difference: {m['difference_kib'] / 1024:+.1f} MiB (goal: less than 8 MiB)")
    figures["load_average_at_start"] = load
    figures["load_average_at_end"] = os.getloadavg()[0]
    if args.json:
        Path(args.json).write_text(json.dumps(figures, indent=2, ensure_ascii=False) + "\n")
    ok = True
    if "throughput" in figures and (figures["throughput"]["ratio"] < 0.95 or
                                    figures["throughput"]["ratio_to_curl_plus_fsync"] < 1.0):
        ok = False
    if figures.get("throughput", {}).get("checksum_ratio", 1.0) < 0.95:
        ok = False
    if "memory" in figures and abs(figures["memory"]["difference_kib"]) >= 8 * 1024:
        ok = False
    if figures.get("tls", {}).get("ratio", 1.0) < 0.8:
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
