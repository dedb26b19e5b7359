#include "app/entry/program_entry.h"

#include "app/entry/qt_texts.h"
#include "app/entry/start_arguments.h"
#include "app/frame/main_frame.h"
#include "app/media/file_names.h"
#include "app/player/termination_signals.h"
#include "app/settings/setting_cfg.h"
#include "PlayCore/play_core_model.h"
#include "services/autostart.h"
#include "services/crash_report.h"
#include "services/file_associations.h"
#include "services/log_thread_app.h"
#include "services/single_instance.h"
#include "platform/process/command_line.h"

#include <QApplication>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <cstdio>

#include <string>
#include <thread>
#include <vector>

namespace velor {

namespace {

// Crash reports: a full set of reports, a small dump.
constexpr uint32_t kCrashReportFlags = 0x17810;
constexpr int kCrashDumpType = 0;

void SetReportIdentity() {
  const CVLSettingCfg& cfg = CVLSettingCfg::instance();
  CLogThreadApp::Instance().SetIdentity(
      {cfg.Partner.toStdString(), cfg.PeerId.toStdString(), cfg.Version.toStdString()});
}

// Associations, install and uninstall: done here, before any window. False
// when an association could not be made (the reason is on standard error).
bool RunOneShotOptions(const start_arguments& args) {
  bool associated = true;
  for (const std::string& list : args.file_relations) {
    const std::string failure = associate_file_types(QString::fromLocal8Bit(list.c_str()).toStdWString());
    if (failure.empty()) continue;
    std::fprintf(stderr, "VelorPlayer: FileRelation=%s: not associated: %s\n", list.c_str(), failure.c_str());
    associated = false;
  }
  if (args.install) {
    SetReportIdentity();
    CLogThreadApp::Instance().ReportInstall();
  }
  if (args.uninstall) {
    remove_file_associations(true);
    set_autostart(false);
    SetReportIdentity();
    CLogThreadApp::Instance().ReportUninstall();
  }
  return associated;
}

}  // namespace

int RunPlayer(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Names are bytes here (there is no Qt application yet): a name that is
  // not UTF-8 is still found and kept as it is.
  const start_arguments args = read_start_arguments(
      arguments, [](const std::string& a) {
        struct stat st {};
        return stat(a.c_str(), &st) == 0;
      },
      [](const std::string& a) { return clean_start_path(a, platform::current_folder()); });
  // What the one-shot options could not do ends the process with 1 when it
  // ends without a window of its own.
  const int one_shot_code = RunOneShotOptions(args) ? 0 : 1;
  if (args.end_at_once()) return one_shot_code;
  const instance_check instance = check_single_instance();
  if (instance.what == instance_check::handed_over) {
    const hand_over_verdict verdict = judge_hand_over(args, instance.answer);
    if (verdict.exit_code != 0) std::fprintf(stderr, "VelorPlayer: %s\n", verdict.reason.c_str());
    return verdict.exit_code != 0 ? verdict.exit_code : one_shot_code;
  }
  if (instance.what == instance_check::not_taken) {
    std::fprintf(stderr, "VelorPlayer: not handed over: %s\n", instance.why.c_str());
    return 1;
  }
  crash_report_set_flags(kCrashReportFlags);
  crash_report_set_dump_type(kCrashDumpType);

  // The player draws no OpenGL: without this Qt loads GLX (Mesa and its
  // compiler) at start-up, a third of the start's CPU time.
  if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
  // The video panel is native; its siblings need not be.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  int exit_code = 0;
  {
    // While the application connects to the display, a thread of its own
    // does start-up work the window would otherwise wait for: fontconfig
    // reads its configuration and caches (the window's first text needs
    // them), and the report service sets up the transfer library and its TLS.
    std::thread early([] {
      FcInit();
      CLogThreadApp::Instance();
    });
    QApplication app(argc, argv);
    early.join();
    LoadQtChineseTexts(app);
    // Only the exit ends the program: closing may hide to the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setQuitLockEnabled(false);
    {
      // The start's file begins to play while the window is built.
      const QString file = PathFromBytes(args.file_to_open);
      CVLMainFrame window(nullptr, args.start_hidden ? QString() : file);
      // A log-out or Ctrl+C exits the orderly way, so everything is saved;
      // no upgrade notice holds it.
      OnTerminationSignals([&window] { window.Exit(false); });
      window.Start(args.start_hidden, file);
      exit_code = app.exec();
      release_single_instance_mutex();
    }
  }
  return exit_code;
}

}  // namespace velor
