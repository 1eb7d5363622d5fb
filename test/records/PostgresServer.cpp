#include "PostgresServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <libpq-fe.h>
#include <memory>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The newest installed server's programs (Debian keeps them per version).
std::string ServerBinFolder()
{
    std::vector<std::filesystem::path> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored))
        if (std::filesystem::exists(entry.path() / "bin" / "pg_ctl"))
            found.push_back(entry.path() / "bin");
    if (found.empty())
        return {};
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::atoi(a.parent_path().filename().c_str()) < std::atoi(b.parent_path().filename().c_str());
    });
    return found.back().string();
}

int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool g_durable = false;

std::string& Reason()
{
    static std::string reason;
    return reason;
}

} // namespace

PostgresServer* PostgresServer::Instance()
{
    static std::unique_ptr<PostgresServer> server = [] {
        std::unique_ptr<PostgresServer> created(new PostgresServer);
        if (!created->Create(Reason()))
            created.reset();
        return created;
    }();
    return server.get();
}

const std::string& PostgresServer::SkipReason() { return Reason(); }

void PostgresServer::SetDurable(bool durable) { g_durable = durable; }

int PostgresServer::RunAsOwner(const std::string& program, const std::vector<std::string>& args)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(m_gid) != 0 || ::setuid(m_uid) != 0))
            ::_exit(126);
        const std::string log = m_folder + "/commands.log";
        if (const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600); fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        std::vector<char*> argv;
        std::string path = m_bin + "/" + program;
        argv.push_back(path.data());
        std::vector<std::string> copies = args;
        for (std::string& arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PostgresServer::Create(std::string& error)
{
    m_bin = ServerBinFolder();
    if (m_bin.empty()) {
        error = "PostgreSQL server programs not found under /usr/lib/postgresql (package postgresql; scripts/setup "
                "installs it)";
        return false;
    }
    char folder[] = "/tmp/acsrc-pg-XXXXXX";
    if (!::mkdtemp(folder)) {
        error = "cannot make a temporary folder";
        return false;
    }
    m_folder = folder;
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("nobody");
        if (!user) {
            error = "no unprivileged user \"nobody\" to run the server";
            return false;
        }
        m_uid = user->pw_uid;
        m_gid = user->pw_gid;
        if (::chown(folder, m_uid, m_gid) != 0) {
            error = "cannot give the temporary folder to nobody";
            return false;
        }
    }
    const std::string passwordFile = m_folder + "/password";
    std::ofstream(passwordFile) << kPassword << '\n';
    if (::geteuid() == 0)
        (void)::chown(passwordFile.c_str(), m_uid, m_gid);
    m_port = FreePort();
    if (RunAsOwner("initdb", {"-D", m_folder + "/data", "-U", kUser, "--pwfile=" + passwordFile, "--auth-local=trust",
                              "--auth-host=scram-sha-256", "--no-sync", "-E", "UTF8", "--locale=C"}) != 0) {
        error = "initdb failed; see " + m_folder + "/commands.log";
        return false;
    }
    // The tests hand the password over as a lab's scripts would.
    ::setenv("PGPASSWORD", kPassword, 1);
    if (!Start()) {
        error = "pg_ctl start failed; see " + m_folder + "/commands.log";
        return false;
    }
    return true;
}

bool PostgresServer::Start()
{
    // fsync off for tests: they crash programs, not the machine.
    const std::string options = "-p " + std::to_string(m_port) + " -k " + m_folder +
                                " -c listen_addresses=127.0.0.1 -c max_connections=50" +
                                (g_durable ? "" : " -c fsync=off");
    return RunAsOwner("pg_ctl", {"-D", m_folder + "/data", "-o", options, "-l", m_folder + "/server.log", "-w", "-s",
                                 "start"}) == 0;
}

bool PostgresServer::Stop()
{
    return RunAsOwner("pg_ctl", {"-D", m_folder + "/data", "-m", "fast", "-w", "-s", "stop"}) == 0;
}

PostgresServer::~PostgresServer()
{
    RunAsOwner("pg_ctl", {"-D", m_folder + "/data", "-m", "immediate", "-w", "-s", "stop"});
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::string PostgresServer::NewDatabaseUrl()
{
    const std::string base = "postgresql://" + std::string(kUser) + "@127.0.0.1:" + std::to_string(m_port);
    const std::string name = "records_" + std::to_string(::getpid()) + "_" + std::to_string(++m_databases);
    PGconn* connection = PQconnectdb((base + "/postgres").c_str());
    PQclear(PQexec(connection, ("CREATE DATABASE " + name).c_str()));
    PQfinish(connection);
    return base + "/" + name;
}
