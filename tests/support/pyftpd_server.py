#!/usr/bin/python3
"""A pyftpdlib server for tests, listening on 127.0.0.1 (or ::1) only.

Prints "PORT <n>" on standard output once it listens, then serves until killed.
Run with Debian's /usr/bin/python3, which sees the python3-pyftpdlib package.
"""
import argparse
import logging
import os
import sys
import threading
import time


def watch_parent(parent):
    # A test program that dies without stopping its server must not leave it running.
    while True:
        if os.getppid() != parent:
            os._exit(0)
        time.sleep(0.5)


def with_faults(base, cut_fraction, refuse_rest, cut_upload_bytes=0, refuse_upload=False,
                refuse_restarted_upload=False, refuse_rename=""):
    from pyftpdlib.filesystems import AbstractedFS

    pending_cut = [cut_fraction]
    pending_upload_cut = [cut_upload_bytes]
    pending_refusal = [refuse_upload]

    class CuttingFile(object):
        # Reads end in an error once the limit is reached: the server aborts the transfer
        # with the bytes before the limit sent.
        def __init__(self, inner, limit):
            self._inner = inner
            self._left = limit

        def read(self, size=-1):
            if self._left <= 0:
                raise OSError(5, "download cut for the test")
            data = self._inner.read(min(size, self._left) if size >= 0 else self._left)
            self._left -= len(data)
            return data

        def __getattr__(self, name):
            if name == "fileno":
                raise AttributeError(name)  # no sendfile past the cut
            return getattr(self._inner, name)

    class CuttingWriteFile(object):
        # Writes end in an error once the limit is reached: the server aborts the upload with
        # the bytes before the limit in its file.
        def __init__(self, inner, limit):
            self._inner = inner
            self._left = limit

        def write(self, data):
            if self._left <= 0:
                raise OSError(5, "upload cut for the test")
            taken = self._inner.write(data[:self._left])
            self._left -= taken
            if taken < len(data):
                raise OSError(5, "upload cut for the test")
            return taken

        def __getattr__(self, name):
            return getattr(self._inner, name)

    class FaultyFS(AbstractedFS):
        def open(self, filename, mode):
            f = AbstractedFS.open(self, filename, mode)
            if mode == "rb" and pending_cut[0] > 0:
                limit = int(os.path.getsize(filename) * pending_cut[0])
                pending_cut[0] = 0
                return CuttingFile(f, limit)
            if mode != "rb" and pending_upload_cut[0] > 0:
                limit = pending_upload_cut[0]
                pending_upload_cut[0] = 0
                return CuttingWriteFile(f, limit)
            return f

    class FaultyHandler(base):
        use_sendfile = False
        abstracted_fs = FaultyFS

        def ftp_STOR(self, file, mode="w"):
            if pending_refusal[0]:
                pending_refusal[0] = False
                self.respond("550 Upload refused for the test.")
                return None
            if refuse_restarted_upload and self._restart_position:
                # As proftpd without AllowStoreRestart: REST is taken, the STOR after it not.
                self._restart_position = 0
                self.respond("451 %s: Append/Restart not permitted, try again" % file)
                return None
            return base.ftp_STOR(self, file, mode)

        def ftp_RNTO(self, path):
            # As servers whose file system will not rename onto an existing file, or that
            # allow no renames at all.
            if refuse_rename == "all" or (refuse_rename == "existing" and os.path.exists(path)):
                self._rnfr = None
                self.respond("553 Rename refused for the test.")
                return None
            return base.ftp_RNTO(self, path)

        def ftp_REST(self, line):
            if refuse_rest:
                self.respond("502 Command REST not implemented.")
            else:
                base.ftp_REST(self, line)

    return FaultyHandler


def without_sizes_or_close_notify(base):
    """TLS data connections end without close_notify, as a cut connection would, and the server
    tells no size (SIZE refused, no size fact in MLSD): a download has nothing to be checked
    against."""
    from pyftpdlib.handlers import TLS_DTPHandler

    class UnendedDTPHandler(TLS_DTPHandler):
        def close(self):
            # Closed as plain TCP: no TLS shutdown, so no close_notify.
            self._ssl_established = False
            TLS_DTPHandler.close(self)

    class SizelessHandler(base):
        dtp_handler = UnendedDTPHandler

        def __init__(self, *args, **kwargs):
            base.__init__(self, *args, **kwargs)
            self._current_facts = [f for f in self._current_facts if f != "size"]
            self._available_facts = [f for f in self._available_facts if f != "size"]

        def ftp_SIZE(self, path):
            self.respond("550 SIZE not available.")

    return SizelessHandler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    # Faults for the resume tests: the first download of the run breaks after this fraction of
    # its file; REST is refused as by a server without restarts.
    parser.add_argument("--cut-first-download", type=float, default=0.0)
    parser.add_argument("--refuse-rest", action="store_true")
    # The first upload of the run breaks once this many bytes reached its file; the first STOR
    # is refused (550) as by a full or read-only server.
    parser.add_argument("--cut-first-upload", type=int, default=0)
    parser.add_argument("--refuse-first-upload", action="store_true")
    # A STOR after REST is refused (451).
    parser.add_argument("--refuse-restarted-upload", action="store_true")
    # RNTO is refused (553) onto an existing file, or always.
    parser.add_argument("--refuse-rename", choices=["existing", "all"], default="")
    parser.add_argument("--anonymous", action="store_true")
    parser.add_argument("--host", choices=["127.0.0.1", "::1"], default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--passive-low", type=int, default=0)
    parser.add_argument("--passive-high", type=int, default=0)
    parser.add_argument("--log", default="")
    parser.add_argument("--tls-cert", default="")
    parser.add_argument("--tls-key", default="")
    # With TLS: data connections end without close_notify and no size is told (see
    # without_sizes_or_close_notify).
    parser.add_argument("--tls-data-unended", action="store_true")
    args = parser.parse_args()

    try:
        from pyftpdlib.authorizers import DummyAuthorizer
        from pyftpdlib.handlers import FTPHandler
        from pyftpdlib.servers import FTPServer
    except ImportError as err:
        print("ERROR pyftpdlib is not available: %s" % err, flush=True)
        return 2

    logging.basicConfig(
        filename=args.log or None,
        level=logging.INFO,
        format="%(asctime)s %(message)s")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    if args.anonymous:
        # Anonymous logins may look but not change anything.
        authorizer.add_anonymous(args.root, perm="elr")

    handler = FTPHandler
    if args.tls_cert:
        try:
            from pyftpdlib.handlers import TLS_FTPHandler
        except ImportError as err:
            print("ERROR pyftpdlib has no TLS (python3-openssl): %s" % err, flush=True)
            return 2
        handler = TLS_FTPHandler
        handler.certfile = args.tls_cert
        handler.keyfile = args.tls_key
        handler.tls_control_required = False
        handler.tls_data_required = False
        if args.tls_data_unended:
            handler = without_sizes_or_close_notify(handler)
    handler.authorizer = authorizer
    handler.banner = "pyftpdlib test server ready."
    handler.permit_foreign_addresses = False
    # Tests of a refused login need no three-second penalty.
    handler.auth_failed_timeout = 0
    if args.passive_low > 0 and args.passive_high >= args.passive_low:
        # A fixed range keeps the server fast under connection churn.
        handler.passive_ports = range(args.passive_low, args.passive_high + 1)
    if (args.cut_first_download > 0 or args.refuse_rest or args.cut_first_upload > 0
            or args.refuse_first_upload or args.refuse_restarted_upload or args.refuse_rename):
        handler = with_faults(handler, args.cut_first_download, args.refuse_rest,
                              args.cut_first_upload, args.refuse_first_upload,
                              args.refuse_restarted_upload, args.refuse_rename)

    try:
        server = FTPServer((args.host, args.port), handler)
    except OSError as err:
        print("ERROR cannot listen on %s port %d: %s" % (args.host, args.port, err), flush=True)
        return 3
    server.max_cons = 512
    server.max_cons_per_ip = 0

    threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
