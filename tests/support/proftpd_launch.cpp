#include "tests/support/ftp_server_launch.h"

namespace ftp_test_detail {

LaunchResult LaunchProftpd(const FtpServerOptions&, const std::string&, const std::string&, int) {
    LaunchResult r;
    r.error = "its launcher is not written yet";
    return r;
}

}  // namespace ftp_test_detail
