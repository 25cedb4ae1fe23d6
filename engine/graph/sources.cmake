target_sources(nerla_objects PRIVATE
  graph/async_stream.cpp
  graph/byte_ranges.cpp
  graph/channel_anchor.cpp
  graph/channel_attributes.cpp
  graph/channel_list.cpp
  graph/channel_tasks.cpp
  graph/direct_show.cpp
  graph/dropped_error_watch.cpp
  graph/dvd_disc.cpp
  graph/dvd_folder.cpp
  graph/dvd_navigator.cpp
  graph/encoder_list.cpp
  graph/graph_builder.cpp
  graph/graph_control.cpp
  graph/graph_events.cpp
  graph/graph_filters.cpp
  graph/graph_waiter.cpp
  graph/media_units.cpp
  graph/mem_reader.cpp
  graph/mem_source_offer.cpp
  graph/mem_stream.cpp
  graph/plugin_filter_queue.cpp
  graph/render_result.cpp
  graph/source_feed.cpp
  graph/splitter_attempt.cpp
  graph/stream_read_worker.cpp
  graph/stream_selection.cpp
  graph/user_stream.cpp
  graph/video_size_watch.cpp
  graph/wav_encoder.cpp
  graph/wav_encoder_table.cpp
)
# The disc queries of DVD channels.
target_link_libraries(nerla_objects PUBLIC PkgConfig::DVDNAV)
