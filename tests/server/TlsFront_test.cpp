// The deployment's TLS front (deploy/nginx/) before a gamed, reached by the game's network backend
// over https with a CA made for the test.
#include "sdk/gameservices/NetworkGameServices.h"

#include "server/LocalGameService.h"
#include "server/ServerConfig.h"
#include "support/ChildProcess.h"
#include "support/Loopback.h"
#include "support/PumpUntilAnswered.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

namespace {

using namespace Sdk::GameServices;
using GamedTest::LocalGameService;
namespace fs = std::filesystem;

constexpr const char* Board = BREVANTOLMIRADE_LEADERBOARD_ID;

// A CA of the test's own and a certificate it signed for localhost and 127.0.0.1.
void MakeCertificates(const fs::path& folder) {
    // The names go in a file because signing a request with x509 does not copy extensions from it
    // by default. The client connects to localhost, so that name has to be listed.
    std::ofstream(folder / "server.ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
    const std::string openssl = std::string(BREV_OPENSSL_PROGRAM) + " ";
    // With -nodes the keys are stored without a passphrase, which nginx could not ask for here.
    const std::string in = " -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    // Quoted for the shell, so a folder name with spaces still works.
    auto at = [&](const char* name) { return "'" + (folder / name).string() + "'"; };
    const std::string commands[] = {
        openssl + "req -x509 -newkey ec" + in + "-keyout " + at("ca.key") + " -out " + at("ca.pem") +
            " -days 2 -subj '/CN=Test CA' -addext basicConstraints=critical,CA:TRUE"
            " -addext keyUsage=critical,keyCertSign,cRLSign",
        openssl + "req -newkey ec" + in + "-keyout " + at("server.key") + " -out " + at("server.csr") +
            " -subj /CN=localhost",
        openssl + "x509 -req -in " + at("server.csr") + " -CA " + at("ca.pem") + " -CAkey " + at("ca.key") +
            " -CAcreateserial -days 2 -extfile " + at("server.ext") + " -out " + at("server.pem"),
    };
    // The order matters: the last command signs the second's request with the first's key. A
    // failed assertion leaves only this function, so the caller has to check for it.
    for (const auto& command : commands) ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// nginx with the deployment's server snippet, on its own port and folder, in front of the gamed.
class Front {
public:
    // Writes a complete configuration, starts nginx on it and waits until the port accepts. It
    // does not report failure itself; the caller checks Up.
    Front(const fs::path& folder, int gamedPort) : port(TestSupport::Loopback::FreePort()) {
        std::string user;
        // Started as root, nginx would run its workers under another account, which may have no
        // access to the test's folder.
        if (geteuid() == 0) user = std::string("user ") + getpwuid(0)->pw_name + ";\n";
        // With the daemon off, the child process is nginx itself and can be watched and stopped.
        // The pid, log and temporary paths all point into the folder, so no system directory is
        // needed. The zones and the upstream stand at http level because nginx does not allow them
        // inside a server block, where the snippet is included.
        std::ofstream(folder / "nginx.conf")
            << user << "worker_processes 1;\ndaemon off;\npid " << (folder / "nginx.pid") << ";\nerror_log "
            << (folder / "error.log") << " warn;\nevents { worker_connections 256; }\nhttp {\n"
            << "  access_log off;\n  client_body_temp_path " << (folder / "body") << ";\n  proxy_temp_path "
            << (folder / "proxy") << ";\n  fastcgi_temp_path " << (folder / "fastcgi") << ";\n  uwsgi_temp_path "
            << (folder / "uwsgi") << ";\n  scgi_temp_path " << (folder / "scgi") << ";\n"
            << "  limit_conn_zone $binary_remote_addr zone=brevantolmirade_per_client:1m;\n"
            << "  limit_req_zone $binary_remote_addr zone=brevantolmirade_sign_in:1m rate=10r/s;\n"
            << "  upstream brevantolmirade_gamed { server 127.0.0.1:" << gamedPort << "; keepalive 8; }\n"
            << "  server {\n    listen 127.0.0.1:" << port << " ssl;\n    server_name localhost;\n"
            << "    ssl_certificate " << (folder / "server.pem") << ";\n    ssl_certificate_key "
            << (folder / "server.key") << ";\n    include "
            << (fs::path(BREV_SOURCE_DIR) / "deploy/nginx/brevantolmirade-gamed.conf") << ";\n  }\n}\n";
        // Passing -e sets the error log even for messages written before the configuration is
        // read.
        nginx = std::make_unique<TestSupport::ChildProcess>(
            std::vector<std::string>{BREV_NGINX_PROGRAM, "-p", folder.string(), "-c", (folder / "nginx.conf").string(),
                                     "-e", (folder / "error.log").string()},
            folder / "nginx.out");
        // Waits up to 1000 times 10 ms, about ten seconds, and gives up at once if nginx exits,
        // for instance over a bad configuration.
        for (int i = 0; i < 1000 && !Up() && nginx->Running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int Port() const { return port; }
    bool Up() const { return TestSupport::Loopback::Accepts(port); }

private:
    int port;
    std::unique_ptr<TestSupport::ChildProcess> nginx;
};

// The CA file OpenSSL takes in place of the system's store while this lives.
class TrustedCa {
public:
    // The environment belongs to the whole process, so this affects every client made while it is
    // set. The destructor removes the variable.
    explicit TrustedCa(const fs::path& file) { setenv("SSL_CERT_FILE", file.c_str(), 1); }
    ~TrustedCa() { unsetenv("SSL_CERT_FILE"); }
};

// The callback given to the services writes into answer by reference, so the variable has to
// outlive the request.
template <class T>
std::optional<T> Await(IGameServices& services, std::optional<T>& answer) {
    return TestSupport::PumpUntilAnswered(services, answer);
}

bool SignIn(IGameServices& services) {
    std::optional<bool> answer;
    services.AuthenticateSilently([&](bool ok) { answer = ok; });
    // No answer at all counts as a failed sign-in.
    return Await(services, answer).value_or(false);
}

TEST(TlsFront, TheGamePlaysOverHttpsThroughTheFrontTrustingOnlyItsCa) {
    if (!LocalGameService::Available() || !fs::exists(BREV_NGINX_PROGRAM) || !fs::exists(BREV_OPENSSL_PROGRAM))
        GTEST_SKIP() << "nginx, openssl, redis-server or the gamed is missing (scripts/deps.sh server)";
    TestSupport::TempFolder folder;
    MakeCertificates(folder.Path());
    if (HasFatalFailure()) return;
    LocalGameService service;
    // Needs the gamed's port, so it comes after the service; being destroyed in reverse order,
    // nginx then stops before the gamed and the folder go.
    Front front(folder.Path(), service.Port());
    ASSERT_TRUE(front.Up()) << "nginx did not start";
    const std::string url = "https://localhost:" + std::to_string(front.Port());
    NetworkOptions options;
    options.RequestTimeout = std::chrono::milliseconds(3000);

    // Without the test's CA the certificate is not trusted, and nothing is sent.
    {
        TestSupport::TempFolder data;
        // A data folder of its own keeps anything this client stores away from the one that signs
        // in below.
        NetworkGameServices stranger(url, data.Path(), "Ann", options);
        EXPECT_FALSE(SignIn(stranger));
    }

    // Set only now, because the attempt above must fail for want of this CA, and before the next
    // client is made.
    TrustedCa trusted(folder.Path() / "ca.pem");
    TestSupport::TempFolder data;
    NetworkGameServices ann(url, data.Path(), "Ann", options);
    ASSERT_TRUE(SignIn(ann));
    std::optional<bool> reported;
    ann.ReportScore(2, Board, [&](bool ok) { reported = ok; });
    EXPECT_EQ(Await(ann, reported), std::optional<bool>(true));
    std::optional<ScorePage> page;
    ann.LoadScores(Board, LeaderboardStart::PlayerCentered, 5, LeaderboardCollection::Public,
                   LeaderboardTimeSpan::AllTime, [&](const ScorePage& loaded) { page = loaded; });
    ASSERT_TRUE(Await(ann, page));
    // Ann's is the only score this test reports, so a page centred on her holds one entry although
    // five were asked for.
    ASSERT_EQ(page->Scores.size(), 1u);
    EXPECT_EQ(page->Scores[0].PlayerName, "Ann");
    EXPECT_EQ(page->Scores[0].Value, 2);
}

} // namespace
