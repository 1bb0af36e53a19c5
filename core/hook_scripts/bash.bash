# Brumlet bash hook: prints a start marker before each typed command line and
# an end marker at the next prompt, so the wrapper can cut the output into
# commands. bash has no pre-execution hook, so the start of a line is found from
# the DEBUG trap (chained after any trap the user has), from PS0 on bash 4.4 and
# later, or from bash-preexec's hook arrays when that library drives the trap.
#
# Rules this file keeps:
# - It must parse on bash 3.2: syntax of newer versions stays inside quoted
#   strings that are only evaluated on those versions.
# - Every entry point from the shell runs through _brumlet_safe, so `$?` is
#   what the user's command left and `set -u` never trips on our variables.
# - Every field is printed as a printf argument, never as a format; alias
#   values and history text are compared and copied, never evaluated.
# - Nothing is exported but BRUMLET_CMD_SEQ and BRUMLET_SAVED_KEY_ACTIVE.
# - Nothing forks on the way from Enter to the next prompt: a fork of an
#   interactive shell costs milliseconds, and every line pays it. A line that
#   opens with a subshell fires no trap in this shell, and before bash 5.3
#   nothing can run before it without a fork; so PS0, which expands in the
#   shell itself, prints a pending marker with the line's number for every
#   line that runs, and the start that names it follows (from the trap, or
#   at the next prompt), while the recorder keeps the output in between.

if [ -n "${BRUMLET_NONCE:-}" ]; then

_brumlet_load_nounset=
case $- in *u*) _brumlet_load_nounset=1; set +u ;; esac

_brumlet_nonce=$BRUMLET_NONCE
# READLINE_* can come stale from a parent bash; left set they would make the
# trap think a bound key is running and skip every command.
unset BRUMLET_NONCE BRUMLET_LOGIN READLINE_LINE READLINE_POINT READLINE_MARK

# Markers go to the terminal itself, never where the command sends its
# output: the DEBUG trap runs inside a compound command's redirections (a
# `for` loop sent to a file, a closed standard output). bash cannot keep a
# descriptor of its own from the programs it starts, so the terminal is
# opened for each marker; without one, standard output it is.
_brumlet_tty=
if { : >/dev/tty; } 2>/dev/null; then _brumlet_tty=/dev/tty; fi
if [ -n "$_brumlet_tty" ]; then
  _brumlet_put() { { printf '%s' "$1" >/dev/tty; } 2>/dev/null; }
else
  _brumlet_put() { printf '%s' "$1"; }
fi

_brumlet_seq=0
if [ -n "${BRUMLET_REEXEC:-}" ]; then
  # The shell that exec'd us was running a command: close it.
  _brumlet_put $'\033]7717;bm;'"$_brumlet_nonce"$';end;0\007'
  # The session goes on, so does its count: bm finds this terminal's
  # previous command by it, across the exec.
  case ${BRUMLET_CMD_SEQ:-} in
    ''|*[!0-9]*|???????????????????*) ;;
    *) _brumlet_seq=$((10#$BRUMLET_CMD_SEQ)) ;;
  esac
fi
unset BRUMLET_REEXEC

_brumlet_running=0
_brumlet_remote=${BRUMLET_REMOTE:-}
# A start carries the line's number unless it comes from a remote shell.
_brumlet_numbered=1
[ -n "$_brumlet_remote" ] && _brumlet_numbered=
_brumlet_bm=${_brumlet_bm:-}
_brumlet_at_prompt=0
_brumlet_hist_num=
_brumlet_hist_text=
_brumlet_prompt_hist_num=
_brumlet_prompt_hist_text=
_brumlet_prompt_seen=
_brumlet_prompt_fresh=1
_brumlet_pc_outer=
_brumlet_pc_folded=()
_brumlet_bp_mode=
_brumlet_debug_ok=
_brumlet_ps0_ok=
_brumlet_ps0_m=
_brumlet_ps0_seq=
_brumlet_nofork=
_brumlet_status=0
_brumlet_trap_new=
_brumlet_f=
_brumlet_m=
_brumlet_l=
_brumlet_u=
if [ "${BASH_VERSINFO[0]}" -gt 5 ] || { [ "${BASH_VERSINFO[0]}" -eq 5 ] && [ "${BASH_VERSINFO[1]}" -ge 3 ]; }; then
  _brumlet_nofork=1
fi
_brumlet_v44=
if [ "${BASH_VERSINFO[0]}" -gt 4 ] || { [ "${BASH_VERSINFO[0]}" -eq 4 ] && [ "${BASH_VERSINFO[1]}" -ge 4 ]; }; then
  _brumlet_v44=1
fi

# The last element of PROMPT_COMMAND's first entry. It starts with a newline so
# that folding can find where it begins. One command: the DEBUG trap runs
# before each command of a prompt command too.
_brumlet_pc_tail='
_brumlet_safe _brumlet_ready'
# In front of the tail until the trap is in place (it must be set at top
# level), then taken out by _brumlet_ready.
_brumlet_pc_first='
if [ -z "${_brumlet_debug_ok-}" ]; then eval "$_brumlet_trap_read"; _brumlet_safe _brumlet_first_prompt "$_brumlet_l"; if [ -n "${_brumlet_trap_new-}" ]; then trap -- "$_brumlet_trap_new" DEBUG; fi; fi'
_brumlet_pc_first_on=

_brumlet_setstatus() { return "$1"; }

# Runs "$@" with `$?` as it was and `set -u` and `set -e` off, restores them
# and returns the command's status (0 under `set -e`, where a failing status
# given back to a prompt command would end the shell).
#
# Everything here runs for every line, and bash pays for each command it
# runs (and copies a function's whole body at each call): the common road
# is kept short, and what is rare lives in functions of its own. The DEBUG
# trap calls this before every command at top level, prompt commands
# included, and between a line's start and the next prompt it has nothing
# to do: that is told before anything else.
#
# `$?` is kept in a global, not a local: it is read before "$@" runs, so a
# call inside cannot spoil it, and a local costs more than the rest.
_brumlet_ss=0
_brumlet_safe() {
  _brumlet_ss=$?
  case $1$_brumlet_at_prompt:$- in
    _brumlet_debug0:*) return 0 ;;
    *:*[eu]*)
      _brumlet_strict "$@"
      return
      ;;
  esac
  case $_brumlet_ss in 0) ;; *) _brumlet_setstatus "$_brumlet_ss" ;; esac
  "$@"
}

# _brumlet_safe's road under `set -u` or `set -e`. It adds a frame to
# FUNCNAME between _brumlet_safe and the function it runs.
_brumlet_strict() {
  local _brumlet_o=$-
  set +eu
  _brumlet_setstatus "$_brumlet_ss"
  "$@"
  _brumlet_ss=$?
  case $_brumlet_o in *u*) set -u ;; esac
  case $_brumlet_o in *e*) set -e; return 0 ;; esac
  return "$_brumlet_ss"
}

# Sets _brumlet_f to the marker form of $1: "~" and the text, escaped where
# it must be, or the Base64 of the raw text when a control character would
# survive escaping.
_brumlet_field() {
  case $1 in
    *[\\\;[:cntrl:]]*) _brumlet_escaped_field "$1" ;;
    *) _brumlet_f="~$1" ;;
  esac
}

_brumlet_escaped_field() {
  local t=$1 e bs='\'
  e=${t//"$bs"/"$bs$bs"}
  e=${e//;/"${bs}x3b"}
  e=${e//$'\a'/"${bs}x07"}
  e=${e//$'\033'/"${bs}x1b"}
  e=${e//$'\n'/"${bs}x0a"}
  e=${e//$'\r'/"${bs}x0d"}
  e=${e//$'\t'/"${bs}x09"}
  case $e in
    *[[:cntrl:]]*) _brumlet_f=$(printf '%s' "$t" | base64 | tr -d '\n') ;;
    *) _brumlet_f="~$e" ;;
  esac
}

# Sets _brumlet_dir_f to the field of the working directory. Kept for the
# directory it was made for: most lines start and end where the last one did.
# Callers skip the call when "x$PWD" is _brumlet_dir_for. (Here, as
# everywhere on the common road, `case` rather than `[`: a builtin costs
# several times a pattern.)
_brumlet_dir_for=
_brumlet_dir_f=
_brumlet_dir_field() {
  _brumlet_dir_for=x$PWD
  if [ -n "$_brumlet_remote" ]; then _brumlet_field "$_brumlet_remote:$PWD"; else _brumlet_field "$PWD"; fi
  _brumlet_dir_f=$_brumlet_f
}

# Prints the start marker for text $1 with number $2.
_brumlet_start_marker() {
  _brumlet_t=$1
  case ${#_brumlet_t} in
    ? | ?? | ???) ;;
    *) [ "${#_brumlet_t}" -gt 8192 ] && _brumlet_t="${_brumlet_t:0:8192}…" ;;
  esac
  case $_brumlet_t in
    *[\\\;[:cntrl:]]*)
      _brumlet_escaped_field "$_brumlet_t"
      _brumlet_t=$_brumlet_f
      ;;
    *) _brumlet_t="~$_brumlet_t" ;;
  esac
  case x$PWD in "$_brumlet_dir_for") ;; *) _brumlet_dir_field ;; esac
  _brumlet_m=$'\033]7717;bm;'"$_brumlet_nonce;start;$_brumlet_t;$_brumlet_dir_f${_brumlet_numbered:+;$2}"$'\a'
  _brumlet_put "$_brumlet_m"
}

# Counts a line (the number goes to the line's programs too) and prints its
# start marker.
_brumlet_begin() {
  export BRUMLET_CMD_SEQ=$((_brumlet_running = 1, _brumlet_seq += 1))
  _brumlet_start_marker "$1" "$_brumlet_seq"
}

_brumlet_end() {
  case x$PWD in "$_brumlet_dir_for") ;; *) _brumlet_dir_field ;; esac
  _brumlet_running=0 _brumlet_m=$'\033]7717;bm;'"$_brumlet_nonce;end;$1;$_brumlet_dir_f"$'\a'
  _brumlet_put "$_brumlet_m"
}

# Reads the last history entry into _brumlet_hist_num and _brumlet_hist_text.
# The text keeps a leading blank the user typed: it marks a private command.
#
# This runs twice for every line, and a command substitution forks the whole
# shell. Before bash 5.3 the entry goes through a file instead: bash keeps a
# here-string in a temporary file of its own (created exclusively, unlinked at
# once; at compatibility level 5.0, since later levels use a pipe for a short
# one), which is written and read again through its /proc/self/fd name.
# Nothing stays open after the read, so no program inherits a descriptor.
# Where that file is not there (no /proc), a command substitution it is.
_brumlet_hfile=
_brumlet_hdir=
_brumlet_hok=
if [ -n "$_brumlet_nofork" ]; then
  eval '_brumlet_hist_line() { _brumlet_l=${ HISTTIMEFORMAT= builtin history 1 2>/dev/null; }; }'
else
  _brumlet_hfile_here() {
    local BASH_COMPAT=50
    { [ -f /proc/self/fd/0 ]; } 2>/dev/null <<<''
  }
  if [ -d /proc/self/fd ] && _brumlet_hfile_here; then _brumlet_hfile=1; fi
  # In memory where there is a place for it: a file made and removed on a
  # disk for every line would keep the disk's journal busy.
  if [ -n "${XDG_RUNTIME_DIR-}" ] && [ -d "$XDG_RUNTIME_DIR" ] && [ -w "$XDG_RUNTIME_DIR" ]; then
    _brumlet_hdir=$XDG_RUNTIME_DIR
  elif [ -d /dev/shm ] && [ -w /dev/shm ]; then
    _brumlet_hdir=/dev/shm
  fi
  if [ -n "$_brumlet_hfile" ]; then
    _brumlet_hist_line() {
      # Set for the function, not for each command: a variable given to one
      # command costs more than the command.
      local BASH_COMPAT=50 TMPDIR=${_brumlet_hdir:-${TMPDIR-}} IFS=
      case ${HISTTIMEFORMAT-} in ?*) local HISTTIMEFORMAT= ;; esac
      _brumlet_l=
      {
        if [ -f /proc/self/fd/0 ]; then
          # Written over, not truncated: ext4 flushes a file truncated after
          # it held data to the disk at once. It holds the here-string's one
          # newline, removed below with the entry's own. Read back through
          # the here-string's own descriptor, still at the file's start.
          builtin history 1 1<>/proc/self/fd/0
          read -r -d '' _brumlet_l
        fi
      } 2>/dev/null <<<''
      # Trailing newlines removed, as a command substitution would. What
      # was read ends with one; nothing read means no file this time.
      case $_brumlet_l in
        *$'\n'$'\n') _brumlet_trim_newlines ;;
        *$'\n') _brumlet_l=${_brumlet_l%$'\n'} ;;
        *) _brumlet_hist_forked ;;
      esac
    }
  else
    _brumlet_hist_line() { _brumlet_hist_forked; }
  fi
  _brumlet_hist_forked() { _brumlet_l=$(HISTTIMEFORMAT= builtin history 1 2>/dev/null); }
  _brumlet_trim_newlines() {
    while :; do
      case $_brumlet_l in *$'\n') _brumlet_l=${_brumlet_l%$'\n'} ;; *) break ;; esac
    done
  }
fi
# Code that leaves `trap -p DEBUG` in _brumlet_l, evaluated at top level: a
# function does not see the trap. Through the here-string's file as above
# (the temporary compatibility level lasts for the one command), else a
# command substitution.
if [ -n "$_brumlet_nofork" ]; then
  _brumlet_trap_read='_brumlet_l=${ trap -p DEBUG; }'
elif [ -n "$_brumlet_hfile" ]; then
  _brumlet_trap_read='_brumlet_hok=; BASH_COMPAT=50 eval '\''{ if [ -f /proc/self/fd/0 ]; then _brumlet_hok=1; _brumlet_l=; trap -p DEBUG 1<>/proc/self/fd/0 || :; IFS= read -r -d "" _brumlet_l </proc/self/fd/0 || :; fi; } 2>/dev/null <<<""'\''; if [ -n "$_brumlet_hok" ]; then _brumlet_l=${_brumlet_l%%$'\''\n'\''}; else _brumlet_l=$(trap -p DEBUG); fi'
else
  _brumlet_trap_read='_brumlet_l=$(trap -p DEBUG)'
fi
# The entry is read again at each prompt and each line's start, but taken
# apart only when it changed: _brumlet_hist_raw is the line the two fields
# came from.
_brumlet_hist_raw=
_brumlet_read_hist() {
  _brumlet_hist_line
  case $_brumlet_l in "$_brumlet_hist_raw") ;; *) _brumlet_parse_hist ;; esac
}

_brumlet_parse_hist() {
  _brumlet_p=${_brumlet_l#"${_brumlet_l%%[![:space:]]*}"}
  _brumlet_hist_raw=$_brumlet_l _brumlet_hist_num=${_brumlet_p%%[!0123456789]*}
  case $_brumlet_hist_num in
    '') _brumlet_hist_text= ;;
    *)
      _brumlet_p=${_brumlet_p#"$_brumlet_hist_num"?}
      _brumlet_hist_text=${_brumlet_p# }
      ;;
  esac
}

# Whether history holds an entry it did not hold at the prompt.
#
# The prompt reads the entry again only when it may have changed since it
# was last read (see _brumlet_ready); otherwise (_brumlet_prompt_fresh
# empty) it takes the one read then, and an entry found later with the same
# number and another text was rewritten in place (`history -s`) before the
# prompt: no line was saved. Where the prompt did read it, that is a line
# saved under erasedups, which can give the new entry the last one's number.
_brumlet_hist_grew() {
  _brumlet_hist_line
  case $_brumlet_l in "$_brumlet_hist_raw") ;; *) _brumlet_parse_hist ;; esac
  case $_brumlet_hist_num:$_brumlet_hist_text in
    :* | "$_brumlet_prompt_hist_num:$_brumlet_prompt_hist_text") return 1 ;;
    "$_brumlet_prompt_hist_num":*) case $_brumlet_prompt_fresh in '') return 1 ;; esac ;;
  esac
}

_brumlet_is_subshell_line() {
  local t=${1#"${1%%[![:space:]]*}"}
  case $t in
    '(('*) return 1 ;;
    '('*) return 0 ;;
  esac
  return 1
}

_brumlet_trim() {
  local t=$1
  t=${t#"${t%%[![:space:]]*}"}
  _brumlet_u=${t%"${t##*[![:space:]]}"}
}

# Trims ";" and white space at both ends.
_brumlet_trim_pc() {
  local t=$1
  t=${t#"${t%%[![:space:];]*}"}
  _brumlet_u=${t%"${t##*[![:space:];]}"}
}

_brumlet_bp_loaded() { [ -n "${bash_preexec_imported-}${__bp_imported-}" ]; }

_brumlet_bp_owns() {
  _brumlet_bp_loaded && [ "${__bp_hook_preexec_proc-}" != __bp_hook_preexec_into_ps0 ]
}

_brumlet_bp_preexec() { _brumlet_safe _brumlet_bp_start; }
_brumlet_bp_precmd() { _brumlet_safe _brumlet_bp_end; }

_brumlet_use_bp() {
  [ -n "$_brumlet_bp_mode" ] && return 0
  _brumlet_bp_mode=1
  preexec_functions+=(_brumlet_bp_preexec)
  precmd_functions+=(_brumlet_bp_precmd)
}

_brumlet_bp_start() {
  [ "${BASH_SUBSHELL:-0}" -gt 0 ] && return 0
  case $BASH_COMMAND in _brumlet_saved_*) return 0 ;; esac
  _brumlet_preexec "$BASH_COMMAND"
}

_brumlet_bp_end() {
  _brumlet_precmd
  local s=$?
  _brumlet_read_hist
  _brumlet_prompt_hist_num=$_brumlet_hist_num _brumlet_prompt_fresh=1
  _brumlet_prompt_hist_text=$_brumlet_hist_text
  _brumlet_prompt_seen=1
  _brumlet_consider_ps0
  return "$s"
}

# Sets _brumlet_trap_new to the DEBUG trap to install, given what
# `trap -p DEBUG` printed at top level (a function does not see the trap), or
# to empty when ours is there already. An earlier trap keeps running first.
_brumlet_trap_text() {
  local t=$1 q="'"
  _brumlet_trap_new=
  case $t in *_brumlet_debug*) return 0 ;; esac
  if [ -z "$t" ]; then
    _brumlet_trap_new='_brumlet_safe _brumlet_debug'
    return 0
  fi
  t=${t#"trap -- $q"}
  t=${t%"$q DEBUG"}
  t=${t//"$q\\$q$q"/$q}
  _brumlet_trap_new="$t
_brumlet_safe _brumlet_debug"
}

# The tail's first act. `trap` itself is run by the tail at top level: a trap
# set inside a function would be undone when the function returns.
_brumlet_first_prompt() {
  _brumlet_trap_new=
  [ -n "$_brumlet_debug_ok" ] && return 0
  if _brumlet_bp_owns; then
    _brumlet_use_bp
    _brumlet_debug_ok=1
  elif [ "${#FUNCNAME[@]}" -le 2 ] || { [ "${#FUNCNAME[@]}" = 3 ] && [ "${FUNCNAME[1]}" = _brumlet_strict ]; }; then
    _brumlet_trap_text "$1"
    _brumlet_debug_ok=1
  fi
  return 0
}

_brumlet_first_word() {
  local t=${1#"${1%%[![:space:]]*}"}
  _brumlet_u=${t%%[[:space:];]*}
}

# Whether a name is among the functions running now.
_brumlet_fn_running() {
  local f
  for f in "${FUNCNAME[@]}"; do
    [ "$f" = "$1" ] && return 0
  done
  return 1
}

_brumlet_debug() {
  case $_brumlet_at_prompt:$_brumlet_bp_mode:${READLINE_POINT+x}:${#FUNCNAME[@]} in
    1:::2) ;;
    1:::*) _brumlet_in_hook_function && return 0 ;;
    *) return 0 ;;
  esac
  case $BASH_COMMAND in
    _brumlet_* | __bp_* | *__bp_install* | __vsc_*) return 0 ;;
  esac
  # Only where other prompt commands are about can this be one of them.
  case ${BASH_SUBSHELL:-0}:${#PROMPT_COMMAND[@]}:${#_brumlet_pc_folded[@]}:$_brumlet_pc_outer in
    0:[01]:0: | 0:[01]:0:_brumlet_*) ;;
    0:*) _brumlet_is_prompt_command "$BASH_COMMAND" && return 0 ;;
    *)
      _brumlet_subshell_start
      return 0
      ;;
  esac
  _brumlet_at_prompt=0
  if _brumlet_hist_grew; then
    _brumlet_begin "$_brumlet_hist_text"
  else
    _brumlet_unlisted "$BASH_COMMAND"
    _brumlet_begin "$_brumlet_u"
  fi
  return 0
}

# Whether the trap fires inside a function of ours, of bash-preexec's, or of
# the function the prompt commands run in: FUNCNAME holds more than this
# function, _brumlet_debug and the frames of _brumlet_safe.
_brumlet_in_hook_function() {
  local n=${#FUNCNAME[@]} i=3
  [ "${FUNCNAME[2]}" = _brumlet_strict ] && i=4
  [ "$n" -gt "$i" ] || return 1
  [ "${FUNCNAME[n - 1]}" = "$_brumlet_pc_outer" ] && return 0
  for ((; i < n; i++)); do
    case ${FUNCNAME[i]} in _brumlet_* | __bp_*) return 0 ;; esac
  done
  return 1
}

# The start of a line that opens with a subshell, from inside it.
_brumlet_subshell_start() {
  [ -n "$_brumlet_remote" ] && return 0
  _brumlet_hist_grew || return 0
  _brumlet_is_subshell_line "$_brumlet_hist_text" || return 0
  _brumlet_at_prompt=0
  _brumlet_start_marker "$_brumlet_hist_text" "$((_brumlet_seq + 1))"
}

# Whether command $1 is a prompt command's: the function they run in, or
# the first word of one that runs after ours or was folded in front of our
# last step. Otherwise the folded ones are forgotten: a line of the user's
# has started.
_brumlet_is_prompt_command() {
  local word p others
  others=()
  _brumlet_first_word "$1"
  word=$_brumlet_u
  [ -n "$word" ] && [ "$word" = "$_brumlet_pc_outer" ] && return 0
  if [ "${#PROMPT_COMMAND[@]}" -gt 1 ]; then others=("${PROMPT_COMMAND[@]:1}"); fi
  for p in "${others[@]}" "${_brumlet_pc_folded[@]}"; do
    _brumlet_first_word "$p"
    [ -n "$_brumlet_u" ] || continue
    [ "$word" = "$_brumlet_u" ] && return 0
    _brumlet_fn_running "$_brumlet_u" && return 0
  done
  _brumlet_pc_folded=()
  return 1
}

_brumlet_preexec() {
  if _brumlet_hist_grew; then
    _brumlet_begin "$_brumlet_hist_text"
  else
    _brumlet_unlisted "$1"
    _brumlet_begin "$_brumlet_u"
  fi
}

# Whether alias value $2 (of alias $1) stands at the start of text $3 and is
# longer than the best found so far (_brumlet_best_name, _brumlet_best_value).
_brumlet_alias_try() {
  [ -n "$2" ] || return 0
  if [ "$3" = "$2" ] || [[ $3 == "$2"[[:blank:]]* ]]; then
    if [ "${#2}" -gt "${#_brumlet_best_value}" ]; then
      _brumlet_best_name=$1
      _brumlet_best_value=$2
    fi
  fi
}

_brumlet_best_name=
_brumlet_best_value=
if [ "${BASH_VERSINFO[0]}" -ge 4 ]; then
  # Read in the shell itself: no process for a line history left out.
  _brumlet_alias_best() {
    local name
    for name in "${!BASH_ALIASES[@]}"; do
      _brumlet_alias_try "$name" "${BASH_ALIASES[$name]}" "$1"
    done
  }
else
  # bash 3.2: parse `alias -p`: alias NAME='VALUE', quotes written as '\''.
  _brumlet_alias_best() {
    local line name value q="'"
    while IFS= read -r line; do
      line=${line#alias }
      name=${line%%=*}
      value=${line#*=}
      value=${value#"$q"}
      value=${value%"$q"}
      value=${value//"$q\\$q$q"/$q}
      _brumlet_alias_try "$name" "$value" "$1"
    done <<EOF
$(alias -p)
EOF
  }
fi

# Puts alias names back in place of their values, so `ll` is recorded as typed
# rather than as what it stands for. Values are only compared, never run.
_brumlet_unalias() {
  local text=$1 round line
  for round in 1 2 3 4; do
    _brumlet_best_name=
    _brumlet_best_value=
    _brumlet_alias_best "$text"
    [ -n "$_brumlet_best_name" ] || break
    line=$_brumlet_best_name${text:${#_brumlet_best_value}}
    [ "$line" = "$text" ] && break
    text=$line
  done
  _brumlet_u=$text
}

# What was typed, for a line that history left out; sets _brumlet_u. A line
# left out for a leading blank comes back with it, so it stays private.
_brumlet_unlisted() {
  local cmd=$1 spaced= dups= prev= pat pats p_trim c_trim
  case :$SHELLOPTS: in *:history:*) ;; *) _brumlet_u=$cmd; return ;; esac
  if [ "${HISTSIZE-x}" = 0 ]; then _brumlet_u=$cmd; return; fi
  _brumlet_unalias "$cmd"
  cmd=$_brumlet_u
  [ -n "$_brumlet_hist_num" ] && prev=$_brumlet_hist_text
  if [ -n "${HISTIGNORE-}" ]; then
    local IFS=:
    pats=($HISTIGNORE)
    unset IFS
    for pat in "${pats[@]}"; do
      [ -n "$pat" ] || continue
      if [ -n "$prev" ]; then
        _brumlet_amp "$pat" "$prev"
        pat=$_brumlet_u
      fi
      # shellcheck disable=SC2053 # the pattern is a glob on purpose
      if [[ $cmd == $pat ]]; then _brumlet_u=$cmd; return; fi
      if [[ " $cmd" == $pat ]]; then spaced=1; fi
    done
  fi
  case ${HISTCONTROL-} in *ignoredups* | *ignoreboth* | *erasedups*) dups=1 ;; esac
  case ${HISTCONTROL-} in *ignorespace* | *ignoreboth*) spaced=1 ;; esac
  if [ -n "$dups" ] && [ -n "$prev" ]; then
    _brumlet_trim "$prev"
    p_trim=$_brumlet_u
    _brumlet_trim "$cmd"
    c_trim=$_brumlet_u
    if [ "$p_trim" = "$c_trim" ] || [[ $p_trim == "$c_trim"[\;\|\&]* ]]; then
      _brumlet_u=$prev
      return
    fi
  fi
  if [ -n "$spaced" ]; then _brumlet_u=" $cmd"; else _brumlet_u=$cmd; fi
}

# Replaces every "&" not preceded by a backslash in pattern $1 by the text $2,
# quoted so the text matches literally; sets _brumlet_u.
_brumlet_amp() {
  local pat=$1 out= c prev_c= q
  printf -v q '%q' "$2"
  while [ -n "$pat" ]; do
    c=${pat:0:1}
    pat=${pat:1}
    if [ "$c" = '&' ] && [ "$prev_c" != '\' ]; then out+=$q; else out+=$c; fi
    prev_c=$c
  done
  _brumlet_u=$out
}

_brumlet_ps0() {
  [ "$_brumlet_at_prompt" = 1 ] || return 0
  _brumlet_hist_grew || return 0
  _brumlet_pc_folded=()
  _brumlet_at_prompt=0
  _brumlet_begin "$_brumlet_hist_text"
}

_brumlet_consider_ps0() {
  [ -n "$_brumlet_ps0_ok" ] && return 0
  shopt -q promptvars || return 0
  _brumlet_ps0_ok=1
  if [ -n "$_brumlet_nofork" ] && [ -z "$_brumlet_bp_mode" ]; then
    PS0="${PS0-}"'${ _brumlet_safe _brumlet_ps0 >&2; }'
  elif [ -n "$_brumlet_v44" ] && [ -z "$_brumlet_remote" ]; then
    # Expanded by the shell itself, so nothing forks: bash shows PS0 only
    # for a line that runs, and the number it prints is the one the line's
    # start will carry; the assignment tells the next prompt that it went
    # out. A remote start carries no number, so it could not be matched.
    _brumlet_ps0_m=$'\033]7717;bm;'"$_brumlet_nonce"';pending;'
    PS0="${PS0-}"'${_brumlet_ps0_m:+$_brumlet_ps0_m$((_brumlet_ps0_seq = _brumlet_seq + 1))'$'\a''}'
  fi
}

_brumlet_pc_precmd() {
  _brumlet_status=$?
  case ${STARSHIP_CMD_STATUS-} in
    ?*) _brumlet_fn_running starship_precmd && _brumlet_status=$STARSHIP_CMD_STATUS ;;
  esac
  case $_brumlet_bp_mode in ?*) return "$_brumlet_status" ;; esac
  _brumlet_precmd "$_brumlet_status"
}

# Ends the line that ran, with status $1 (or `$?`).
_brumlet_es=0
_brumlet_precmd() {
  _brumlet_es=${1-$?} _brumlet_at_prompt=0
  case $_brumlet_running in 1) _brumlet_end "$_brumlet_es" ;; *) _brumlet_unseen "$_brumlet_es" ;; esac
  case $_brumlet_ps0_seq in
    "" | "$_brumlet_seq") ;;
    "$((_brumlet_seq + 1))")
      # PS0 announced a line that nothing named: a subshell line that
      # history left out. Its end drops it unrecorded, as its text is not
      # known.
      _brumlet_end "$_brumlet_es"
      ;;
  esac
  _brumlet_ps0_seq=
  return "$_brumlet_es"
}

# A line the trap never saw, ended with status $1: a subshell line before
# bash 5.3. Where PS0 sent its pending marker, its output was kept and this
# start names it; where not, its output has gone by unrecorded.
_brumlet_unseen() {
  if [ -n "$_brumlet_prompt_seen" ] && _brumlet_hist_grew &&
    { [ -z "$_brumlet_bp_mode" ] || _brumlet_is_subshell_line "$_brumlet_hist_text"; }; then
    _brumlet_begin "$_brumlet_hist_text"
    _brumlet_end "$1"
  fi
}

_brumlet_fresh_prompt() {
  _brumlet_read_hist
  _brumlet_prompt_fresh=1
}

_brumlet_ready() {
  case $_brumlet_pc_first_on$_brumlet_debug_ok in 11) _brumlet_drop_first ;; esac
  case ${#PROMPT_COMMAND[@]}:${PROMPT_COMMAND-} in
    [01]:"$_brumlet_pc_seen") ;;
    *) _brumlet_fold_pc_now ;;
  esac
  case $_brumlet_bp_mode in
    '')
      # At a prompt, HISTCMD is the number the next entry will get. When
      # that follows the entry read last, no entry was added, removed or
      # read in since: that entry stands, unless a command rewrote it in
      # place, which _brumlet_hist_grew allows for. erasedups moves entries
      # without changing the count: there the entry is read again.
      case $HISTCMD:${HISTCONTROL-} in
        *erasedups*) _brumlet_fresh_prompt ;;
        "$((_brumlet_hist_num + 1))":*) _brumlet_prompt_fresh= ;;
        *) _brumlet_fresh_prompt ;;
      esac
      # One command: each costs.
      _brumlet_prompt_hist_num=$_brumlet_hist_num _brumlet_prompt_hist_text=$_brumlet_hist_text \
        _brumlet_prompt_seen=1 _brumlet_pc_outer=${FUNCNAME[${#FUNCNAME[@]} - 1]} _brumlet_at_prompt=1
      case $_brumlet_ps0_ok in '') _brumlet_consider_ps0 ;; esac
      ;;
  esac
  return "$_brumlet_status"
}

# Moves every prompt hook that would run after our tail in front of it, so the
# last thing before the user's line is _brumlet_ready.
#
# Taking the text apart costs more than anything else at a prompt, so a
# prompt command found with nothing to move is kept in _brumlet_pc_seen and
# not looked at again while it stays the same.
_brumlet_pc_seen=
_brumlet_fold_pc() {
  case ${#PROMPT_COMMAND[@]} in 0 | 1) [ "${PROMPT_COMMAND-}" = "$_brumlet_pc_seen" ] && return 0 ;; esac
  _brumlet_fold_pc_now
}

_brumlet_fold_pc_now() {
  local bp= first before after i e is_array=
  if _brumlet_bp_loaded; then
    _brumlet_bp_owns && return 0
    bp=1
  fi
  first=${PROMPT_COMMAND[0]-}
  case $first in
    *"$_brumlet_pc_tail"*) ;;
    *)
      [ "${#PROMPT_COMMAND[@]}" -gt 1 ] || _brumlet_pc_seen=$first
      return 0
      ;;
  esac
  before=${first%%"$_brumlet_pc_tail"*}
  after=${first#*"$_brumlet_pc_tail"}
  if [ -z "$after" ]; then
    if [ "${#PROMPT_COMMAND[@]}" -le 1 ]; then
      _brumlet_pc_seen=$first
      return 0
    fi
    [ -z "$bp" ] || return 0
  fi
  _brumlet_trim_pc "$after"
  if [ -n "$_brumlet_u" ]; then
    before="$before
$_brumlet_u"
    _brumlet_pc_folded+=("$_brumlet_u")
  fi
  if [ -n "$bp" ]; then
    # A plain assignment sets the first element and keeps a plain text plain.
    PROMPT_COMMAND=$before$_brumlet_pc_tail
    return 0
  fi
  if [ -n "$_brumlet_v44" ]; then
    case ${PROMPT_COMMAND@a} in *a*) is_array=1 ;; esac
  else
    case $(declare -p PROMPT_COMMAND 2>/dev/null) in 'declare -a'*) is_array=1 ;; esac
  fi
  for ((i = 1; i < ${#PROMPT_COMMAND[@]}; i++)); do
    e=${PROMPT_COMMAND[i]}
    _brumlet_trim_pc "$e"
    [ -n "$_brumlet_u" ] || continue
    before="$before
$_brumlet_u"
    _brumlet_pc_folded+=("$e")
  done
  if [ -n "$is_array" ]; then
    PROMPT_COMMAND=("$before$_brumlet_pc_tail")
  else
    PROMPT_COMMAND=$before$_brumlet_pc_tail
  fi
}

_brumlet_install_pc() {
  _brumlet_trim_pc "${PROMPT_COMMAND[0]-}"
  local first="_brumlet_safe _brumlet_pc_precmd"
  [ -n "$_brumlet_u" ] && first="$first; $_brumlet_u"
  PROMPT_COMMAND=$first$_brumlet_pc_first$_brumlet_pc_tail
  _brumlet_pc_first_on=1
}

# Takes the first prompt's steps out of the prompt command once they are done.
_brumlet_drop_first() {
  local first=${PROMPT_COMMAND[0]-}
  _brumlet_pc_first_on=
  case $first in *"$_brumlet_pc_first"*) PROMPT_COMMAND=${first/"$_brumlet_pc_first"/} ;; esac
}

bmssh() {
  ssh -t "$@" "BRUMLET=1 BRUMLET_NONCE=$_brumlet_nonce BRUMLET_REMOTE=\$(hostname -s 2>/dev/null || hostname) exec \${SHELL:-/bin/sh} -li"
}

# The saved-commands key. COMP_LINE keeps bash-preexec from taking the key's
# own commands for the user's, and its interactive mode makes it see the next.
_brumlet_saved_widget() {
  local COMP_LINE=brumlet COMP_POINT=0 out
  if _brumlet_bp_loaded; then __bp_preexec_interactive_mode=on; fi
  out=$("${_brumlet_bm:-bm}" saved --pick -- "${READLINE_LINE-}") || return 0
  [ -n "$out" ] || return 0
  READLINE_LINE=$out
  READLINE_POINT=${#out}
}

# bash 3.2 cannot change the command line from a key: the pick is copied.
_brumlet_saved_copy() {
  local COMP_LINE=brumlet COMP_POINT=0
  if _brumlet_bp_loaded; then __bp_preexec_interactive_mode=on; fi
  "${_brumlet_bm:-bm}" saved
  return 0
}

_brumlet_bind_saved() {
  local key=${BRUMLET_SAVED_KEY:-ctrl-g} r letter widget=_brumlet_saved_widget
  [ "${BASH_VERSINFO[0]}" -lt 4 ] && widget=_brumlet_saved_copy
  case $key in
    none) r=none ;;
    ctrl-[cdhijmqsz]) r="none ($key is the terminal's own key)" ;;
    ctrl-[abefgklnoprtuvwxy])
      letter=${key#ctrl-}
      if [ "$key" = ctrl-g ] && declare -F _navi_widget >/dev/null; then
        r="none (navi uses ctrl-g)"
      elif bind -m emacs-standard -x "\"\\C-$letter\": $widget" 2>/dev/null &&
        bind -m vi-insert -x "\"\\C-$letter\": $widget" 2>/dev/null; then
        r=$key
        [ "$widget" = _brumlet_saved_copy ] && r="$key (copies the pick: bash 3.2 can't edit the command line)"
      else
        r="none (could not bind $key)"
      fi
      ;;
    *) r="none (BRUMLET_SAVED_KEY=$key is not ctrl-<letter> or none)" ;;
  esac
  export BRUMLET_SAVED_KEY_ACTIVE="$r"
}

_brumlet_bm_complete() {
  eval "$("${_brumlet_bm:-bm}" completions bash 2>/dev/null)"
  if declare -F _bm >/dev/null; then _bm "$@"; fi
}

_brumlet_is_file() { [ -n "$1" ] && [ -f "$1" ] && [ -r "$1" ]; }

# Terminal integrations injected into the shell we replaced, loaded again here.
_brumlet_integrations() {
  if _brumlet_is_file "${BRUMLET_VSCODE_BASH-}" && ! declare -F __vsc_precmd >/dev/null; then
    unset VSCODE_INJECTION VSCODE_SHELL_INTEGRATION
    builtin source "$BRUMLET_VSCODE_BASH"
  fi
  if _brumlet_is_file "${BRUMLET_ITERM2_BASH-}" && ! declare -F __iterm2_preexec >/dev/null; then
    builtin source "$BRUMLET_ITERM2_BASH"
  fi
  local ghostty="${GHOSTTY_RESOURCES_DIR-}/shell-integration/bash/ghostty.bash"
  if [ -n "${BRUMLET_GHOSTTY-}" ] && [ -n "${GHOSTTY_RESOURCES_DIR-}" ] && _brumlet_is_file "$ghostty" &&
    ! declare -F __ghostty_precmd >/dev/null; then
    builtin source "$ghostty"
  fi
  if _brumlet_is_file "${BRUMLET_KITTY_BASH-}" && [ -n "${KITTY_SHELL_INTEGRATION-}" ] &&
    ! declare -F _ksi_prompt_command >/dev/null; then
    builtin source "$BRUMLET_KITTY_BASH"
  fi
  # Shells further down (a multiplexer's panes) must not load them again.
  unset BRUMLET_GHOSTTY BRUMLET_KITTY_ZSH BRUMLET_KITTY_BASH BRUMLET_KITTY_FISH
}

if _brumlet_bp_owns; then
  _brumlet_use_bp
else
  _brumlet_install_pc
  _brumlet_fold_pc
fi

case $- in *i*) _brumlet_bind_saved ;; esac

if command -v bm >/dev/null 2>&1 && ! complete -p bm >/dev/null 2>&1; then
  complete -o bashdefault -o default -F _brumlet_bm_complete bm
fi

_brumlet_integrations
[ -z "$_brumlet_bp_mode" ] && _brumlet_fold_pc

if _brumlet_bp_owns; then
  _brumlet_use_bp
else
  # A sourced file sees no DEBUG trap unless functrace is on: then the first
  # prompt reads it.
  _brumlet_trap_new=
  case ${#BASH_SOURCE[@]}:$- in
    0:* | 1:* | *T*)
      eval "$_brumlet_trap_read"
      _brumlet_trap_new=$_brumlet_l
      ;;
  esac
  if [ -n "$_brumlet_trap_new" ] || [ "${#BASH_SOURCE[@]}" -le 1 ]; then
    _brumlet_trap_text "$_brumlet_trap_new"
    if [ -n "$_brumlet_trap_new" ]; then trap -- "$_brumlet_trap_new" DEBUG; fi
  fi
  _brumlet_trap_new=
fi

if [ -n "$_brumlet_load_nounset" ]; then set -u; fi
unset _brumlet_load_nounset

fi
