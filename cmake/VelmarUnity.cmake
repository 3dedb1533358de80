# The sources that stay out of the unity batches of the test build
# (VELMAR_UNITY, top CMakeLists.txt): each names, in its own anonymous
# namespace or as a static, something another source of its target names
# too, which one batch would see twice. Paths from the source folder; a file
# listed here compiles on its own in every target that has it.
set(VELMAR_UNITY_SKIP
  # A member of its own in the toolkit's static library: the dial-up
  # program defines a class of the same name and links the toolkit without it.
  ui/toolkit/AboutDlg.cpp
  device/services/dialup/tests/link_statistics_test.cpp
  device/services/dialup/tests/modem_device_test.cpp
  device/services/dialup/tests/ras_connection_test.cpp
  device/services/transport/tests/adb_services_test.cpp
  device/store/cardformats/tests/vcalendar_outside_test.cpp
  device/store/cardformats/tests/vcard_corpus_test.cpp
  device/store/cardformats/tests/vcard_reader_test.cpp
  device/store/localstore/dbop_bookmarks_calllog.cpp
  device/store/localstore/dbop_calendar.cpp
  device/store/localstore/dbop_email.cpp
  dialer/AllRecordView.cpp
  dialer/ConnRecordDlg.cpp
  dialer/tests/record_menu_test.cpp
  mms/codec/MmsPageModel.cpp
  mms/codec/tests/mms_outside_decoder_test.cpp
  mms/composer/ImageFiltersEditMain.cpp
  mms/composer/Loading.cpp
  mms/composer/MMSDlg.cpp
  mms/composer/MusicPage.cpp
  mms/composer/SlideEditing.cpp
  platform/controls/combobox.cpp
  platform/controls/printform.cpp
  platform/gdi/tests/draw_test.cpp
  platform/gdi/tests/image_test.cpp
  platform/x11/tests/tray_test.cpp
  plugins/bookmarks/LinksPaneEdit.cpp
  plugins/bookmarks/LinksPaneImportDlg.cpp
  plugins/bookmarks/tests/bookmarks_edit_test.cpp
  plugins/calendar/AgendaPaneNewDlg.cpp
  plugins/calendar/IcsAppointmentStore.cpp
  plugins/calendar/tests/appointment_exchange_test.cpp
  plugins/calendar/tests/calendar_backup_test.cpp
  plugins/calendar/tests/calendar_files_test.cpp
  plugins/calendar/tests/calendar_lists_test.cpp
  plugins/calendar/tests/ics_store_test.cpp
  plugins/calllog/tests/calllog_actions_test.cpp
  plugins/contacts/exchange/AddressBookDialogs.cpp
  plugins/contacts/exchange/XmlBackup.cpp
  plugins/contacts/tests/address_book_test.cpp
  plugins/contacts/tests/contacts_clipboard_test.cpp
  plugins/contacts/tests/contacts_edit_test.cpp
  plugins/contacts/tests/contacts_vcard_test.cpp
  plugins/contacts/tests/field_panels_test.cpp
  plugins/contacts/tests/field_rows_test.cpp
  plugins/contacts/tests/notes_bridge_test.cpp
  plugins/conversations/DialoguePaneNew.cpp
  plugins/conversations/DialoguePaneSingle.cpp
  plugins/conversations/SingleConversation.cpp
  plugins/conversations/tests/conversation_single_test.cpp
  plugins/conversations/tests/new_conversation_test.cpp
  plugins/messages/tests/messages_commands_test.cpp
  plugins/messages/tests/messages_menus_test.cpp
  plugins/settings/ProfilePages.cpp
  plugins/settings/UIDisplayView.cpp
  plugins/settings/UISoundView.cpp
  plugins/settings/tests/profile_window_test.cpp
  plugins/settings/tests/renewal_pane_test.cpp
  shell/ConnectModeSet.cpp
  shell/LogoDlg.cpp
  shell/MainMenus.cpp
  shell/MainNotices.cpp
  shell/tests/bluetooth_test.cpp
  shell/tests/connection_test.cpp
  shell/tests/notices_test.cpp
  shell/tests/quit_test.cpp
  shell/users/NewUserDlg.cpp
  shell/users/PwdChangeDlg.cpp
  shell/users/RelateDlg.cpp
  shell/users/UserManageDlg.cpp
  shell/users/tests/new_user_test.cpp
  shell/users/tests/password_test.cpp
  shell/users/tests/relate_test.cpp
  tools/phonesim/RecordStore.cpp
  ui/skin/ControlLoaders.cpp
  ui/skin/DialogLoader.cpp
  ui/skin/tests/dialog_image_test.cpp
  ui/toolkit/tests/skin_controls_test.cpp
  updater/UpdateProcessDlg.cpp
  updater/tests/device_detection_test.cpp
  updater/tests/flashing_test.cpp
)

# velmar_unity_skip(): marks the listed sources in every target of the tree
# (called once, after every module folder joined).
function(velmar_unity_skip)
  if(NOT VELMAR_UNITY)
    return()
  endif()
  set(files)
  foreach(f IN LISTS VELMAR_UNITY_SKIP)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${f})
      message(FATAL_ERROR "cmake/VelmarUnity.cmake names ${f}, which does not exist")
    endif()
    list(APPEND files ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  set(dirs ${CMAKE_SOURCE_DIR})
  set(targets)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    get_property(own DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND dirs ${sub})
    list(APPEND targets ${own})
  endwhile()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(base ${target} SOURCE_DIR)
    set(hits)
    foreach(s IN LISTS sources)
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${base} NORMALIZE OUTPUT_VARIABLE abs)
      if(abs IN_LIST files)
        list(APPEND hits ${abs})
      endif()
    endforeach()
    if(hits)
      set_source_files_properties(${hits} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
