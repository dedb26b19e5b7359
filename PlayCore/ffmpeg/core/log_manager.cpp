/*
 * Configures and closes the process-wide logger as the module moves from FINISHED through
 * INITIALIZED, STARTED and STOPPED back to FINISHED. When a log file is configured, init settles
 * its path and writes it back into the configuration, which is also where append_runtime_info
 * looks up its file. With level and targets both 0 the states still change, but init and fini
 * leave the logger alone.
 */
#include "PlayCore/ffmpeg/core/log_manager.h"
#include "PlayCore/ffmpeg/core/engine_errors.h"
#include "PlayCore/ffmpeg/core/engine_log.h"

#include "PlayCore/ffmpeg/core/config.h"
#include "commons/files.h"
#include "commons/folders.h"
#include "commons/log_manager.h"
#include "commons/paths.h"
#include "platform/files/regular_file.h"

namespace zorvi {

namespace {

qel::common::Log_Manager& logger() {
  return *qel::common::Singleton<qel::common::Log_Manager>::instance();
}

constexpr unsigned always_logged = 0xEE;  // everything but debug
constexpr unsigned prefix_level_time_thread = 0xB;
constexpr unsigned file_target = 4;

}  // namespace

log_manager::log_manager() : cfg_(*qel::common::Singleton<config>::instance()) {}

log_manager::log_manager(config& cfg) : cfg_(cfg) {}

std::string log_manager::log_file_path(const std::string& name) {
  // The log's folders are private to the user, as the log is.
  if (!name.empty() && name[0] == '/') {
    platform::make_folders(qel::utils::dir_part(name), 0700);
    return name;
  }
  std::string folder = qel::utils::path_join(qel::utils::get_app_data_dir(1, false), "zorvi");
  platform::make_folders(folder, 0700);
  return qel::utils::path_join(folder, name + ".log");
}

int log_manager::init(std::vector<std::string>&) {
  if (get_state() != FINISHED) return err_refused;
  set_name("log_manager");
  if (cfg_.log_level > 0 || cfg_.log_targets > 0) {
    auto& log = logger();
    // The configured level can only add to the fixed mask: 1 gives 0xEF, 0 still gives 0xEE.
    log.level_mask = static_cast<unsigned>(cfg_.log_level) | always_logged;
    log.targets = static_cast<unsigned>(cfg_.log_targets) | 1u;
    log.prefix_flags = prefix_level_time_thread;
    if ((cfg_.log_targets & file_target) && !cfg_.runtime_info_name.empty()) {
      // The full path replaces the name in the record, so later readers of the setting open the
      // same file as the logger.
      cfg_.runtime_info_name = log_file_path(cfg_.runtime_info_name);
      log.path = cfg_.runtime_info_name;
    }
    if (log.init(0, nullptr) < 0) {
      ENGINE_LOG(log_error, "log_manager::init: failed to initialize common Log_Manager\n");
      // The state is still FINISHED here, so init may be called again.
      return err_failed;
    }
  }
  set_state(INITIALIZED);
  return 0;
}

int log_manager::start() {
  if (get_state() != INITIALIZED) {
    ENGINE_LOG(log_error, "log_manager::start: error, NOT INITIALIZED\n");
    return err_refused;
  }
  set_state(STARTED);
  return 0;
}

int log_manager::stop(int) {
  set_state(STOPPING);
  if (cfg_.log_level >= 1 || cfg_.log_targets >= 1)
    ENGINE_LOG(log_debug, "log_manager::stop:\n");
  set_state(STOPPED);
  return 0;
}

int log_manager::fini() {
  set_state(FINISHED);
  // With both at 0 init never started the logger, so there is nothing to close.
  if (cfg_.log_level == 0 && cfg_.log_targets == 0) return 0;
  // Has to come before the logger closes its file.
  ENGINE_LOG(log_debug, "log_manager::fini:\n");
  return logger().fini();
}

int append_runtime_info(const std::string& text, qel::common::Memory_Buffer& buf) {
  buf.write(text.data(), static_cast<unsigned>(text.size()));
  buf.write("\r\n", 2);
  // Writes everything buf holds, including bytes put there before this text.
  qel::utils::write_file(buf.read_ptr(), static_cast<int>(buf.size()),
                         qel::common::Singleton<config>::instance()->runtime_info_name, true);
  return 0;
}

}  // namespace zorvi
