// Running the real qevban and the real window in a child process: as
// another user, with a file size limit, with the fault shim preloaded.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace qev::test {

struct Outcome {
    int status = -1;
    std::string output;  // standard output and error together
};

constexpr uid_t kNobody = 65534;

// Opens dir (a test's own folder) to every account and makes root, a folder
// in it that only root may enter: where the victims of an attack live.
inline bool MakeRootOnlyFolder(const std::filesystem::path& dir, const std::filesystem::path& root) {
    std::error_code error;
    return ::chmod(dir.c_str(), 0755) == 0 && std::filesystem::create_directory(root, error) &&
           ::chmod(root.c_str(), 0700) == 0;
}

struct RunOptions {
    std::optional<rlim_t> fileSizeLimit = std::nullopt;
    bool asNobody = false;                           // when the test runs as root
    std::optional<gid_t> extraGroup = std::nullopt;  // a supplementary group of nobody
};

// Runs args with extraEnv added (replacing inherited variables of the same name).
inline Outcome RunProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                          const RunOptions& options = {}) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        if (options.asNobody) {
            const gid_t groups[] = {options.extraGroup.value_or(kNobody)};
            if (setgroups(1, groups) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
        }
        if (options.fileSizeLimit) {
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<std::string> env(extraEnv);
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& extra : extraEnv) replaced = replaced || extra.rfind(name, 0) == 0;
            if (!replaced) env.push_back(entry);
        }
        std::vector<char*> argv, envp;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    Outcome outcome;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        outcome.output.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

#ifdef QEV_FAULT_SHIM
// The fault shim preloaded, with its settings ("QEV_FAIL_CALL=write:3", ...).
inline std::vector<std::string> Preload(std::vector<std::string> settings) {
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* old = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + old;
    settings.push_back(std::string("LD_PRELOAD=") + QEV_FAULT_SHIM);
    settings.push_back(asan);
    return settings;
}
#endif

}  // namespace qev::test
