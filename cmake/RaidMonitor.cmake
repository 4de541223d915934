# What `raidctl monitor` brings to the console package (component console):
# its configuration file (a conffile), the systemd unit, the cron example
# and the Prometheus alerting rules. Self-contained, so that it moves with
# the console wherever the packages are cut.
#   /etc/raidctl/monitor.conf                         the defaults, documented
#   /lib/systemd/system/raidctl-monitor.service       the monitor as a service
#   share/doc/raidctl/examples/raidctl-monitor.cron   a cron line, for machines without systemd
#   share/raidctl/prometheus/raid-alerts.yml          alerting rules (and their unit tests)
set(_raid_monitor_packaging "${PROJECT_SOURCE_DIR}/packaging")
install(FILES "${_raid_monitor_packaging}/monitor/monitor.conf" DESTINATION /etc/raidctl
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT console)
install(FILES "${_raid_monitor_packaging}/monitor/raidctl-monitor.service" DESTINATION /lib/systemd/system
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT console)
install(FILES "${_raid_monitor_packaging}/monitor/raidctl-monitor.cron" DESTINATION share/doc/raidctl/examples
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT console)
install(FILES "${_raid_monitor_packaging}/prometheus/raid-alerts.yml"
              "${_raid_monitor_packaging}/prometheus/raid-alerts.test.yml"
        DESTINATION share/raidctl/prometheus
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT console)
# The configuration file is the operator's once installed: a conffile.
set(_raid_monitor_extra ${CPACK_DEBIAN_CONSOLE_PACKAGE_CONTROL_EXTRA}
    "${_raid_monitor_packaging}/debian/raidctl/conffiles")
list(REMOVE_DUPLICATES _raid_monitor_extra)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_CONTROL_EXTRA "${_raid_monitor_extra}" CACHE INTERNAL
    "The console package's maintainer scripts and conffiles")
