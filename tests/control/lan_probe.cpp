// A machine's side of the LAN tests, run inside a test namespace:
//   lan_probe list [ENTRY...]   ListHosts into a list holding ENTRY..., Clear only without entries;
//                               prints the list, one name a line
//   lan_probe listen PORT       accepts one TCP connection, prints "accepted"
//   lan_probe connect HOST PORT resolves HOST as a player's join does, prints "connected"
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/lan_servers.h"

namespace {

int List(int argc, char** argv) {
    std::vector<std::string> names(argv + 2, argv + argc);
    ListHosts(names, names.empty());
    for (const auto& n : names) std::printf("%s\n", n.c_str());
    return 0;
}

int Listen(const char* port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(std::atoi(port)));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 1) != 0) {
        std::perror("listen");
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    int c = accept(s, nullptr, nullptr);
    if (c < 0) return 1;
    std::printf("accepted\n");
    close(c);
    close(s);
    return 0;
}

int Connect(const char* host, const char* port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (int e = getaddrinfo(host, port, &hints, &res); e != 0) {
        std::printf("unresolved: %s\n", gai_strerror(e));
        return 1;
    }
    int rc = 1;
    for (addrinfo* p = res; p && rc; p = p->ai_next) {
        int s = socket(p->ai_family, p->ai_socktype, p->ai_protocol);
        if (s >= 0 && connect(s, p->ai_addr, p->ai_addrlen) == 0) rc = 0;
        if (s >= 0) close(s);
    }
    freeaddrinfo(res);
    std::printf(rc == 0 ? "connected\n" : "refused\n");
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "list") == 0) return List(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "listen") == 0) return Listen(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "connect") == 0) return Connect(argv[2], argv[3]);
    std::fprintf(stderr, "usage: lan_probe list [ENTRY...] | listen PORT | connect HOST PORT\n");
    return 2;
}
