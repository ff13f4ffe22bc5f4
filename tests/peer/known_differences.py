"""The documented kinds of difference between the object model's reading of
a fixture and the peer's (Jackcess's) view of it.

Each kind is either a departure of Jackcess from what Access writes (listed
in peer-views/README.md) or a point where the model deliberately answers as
DAO does (docs/dao-model.md, and the SQL forms of sqltext/query_text.cpp it
refers to). An object kind has a predicate over one difference; an SQL kind
has a normalisation of the two texts that takes away exactly that departure,
and an SQL difference is of the kinds whose normalisations, together, make
the texts equal. docs/dao-model.md lists the same kinds, one line each
("Against the peer's view"); compare_peer_views.py --check-doc keeps the two
in step.
"""

import collections
import itertools
import re

Kind = collections.namedtuple("Kind", "id explanation matches normalize", defaults=[None, None])

DAO_ATTACHED_ODBC = 0x20000000
# Types DAO has a constant for: what the model answers for every type byte
# it knows (other bytes it answers as the byte itself).
DAO_TYPES = set(range(1, 13)) | {15, 16, 20, 26} | set(range(101, 110))


def password_refused(d):
    failure = d.context.get("model_database", {}).get("failure", {})
    return d.object == "database" and failure.get("number") == 3031


def primary_side_foreign_key(d):
    index = d.context.get("peer_item", {})
    return (d.what == "presence" and " index " in d.object and d.model == "absent"
            and index.get("foreign") and index.get("reference", {}).get("isPrimaryTable"))


def odbc_link_definition(d):
    table, peer_table = d.context.get("model_table"), d.context.get("peer_table")
    return (d.what == "presence" and d.model == "present" and table is not None
            and table["attributes"] & DAO_ATTACHED_ODBC and peer_table["kind"] == "linkedODBC"
            and not peer_table["fields"] and not peer_table["indexes"])


def unknown_type_byte(d):
    field = d.context.get("peer_item", {})
    return (d.what == "Type" and field.get("typeName", "").startswith("UNSUPPORTED_")
            and d.model not in DAO_TYPES)


def version_history_hidden(d):
    field = d.context.get("peer_item", {})
    return (d.what == "presence" and " field " in d.object and d.model == "absent"
            and field.get("complexType") == "VERSION_HISTORY")


def calculated_size(d):
    field, model_field = d.context.get("peer_item", {}), d.context.get("model_item", {})
    # Jackcess gives a calculated field's stored length: the result's bytes
    # and the 23 that wrap them in every row.
    return (d.what == "Size" and field.get("calculated") and field.get("type") != 10
            and d.peer == field.get("size") and d.peer >= 23 and model_field.get("size", 0) <= d.peer - 23)


def unknown_complex_type(d):
    field = d.context.get("peer_item", {})
    return d.what == "Type" and field.get("complexType") == "UNSUPPORTED" and d.model == 18


def pass_through_unread(d):
    query, peer_query = d.context.get("model_item", {}), d.context.get("peer_item", {})
    return (d.what == "read" and d.object.startswith("query ") and d.model == "read"
            and query.get("type") == 144 and peer_query.get("typeName") == "UNKNOWN")


def on_both(pattern, replace, flags=0):
    expression = re.compile(pattern, flags)
    return lambda model, peer: (expression.sub(replace, model), expression.sub(replace, peer))


def on_peer(pattern, replace, flags=0):
    expression = re.compile(pattern, flags)
    return lambda model, peer: (model, expression.sub(replace, peer))


def on_model(pattern, replace, flags=0):
    expression = re.compile(pattern, flags)
    return lambda model, peer: (expression.sub(replace, model), peer)


def unbracketed_unless_ascii(match):
    name = match.group(1)
    return match.group(0) if name.isascii() and name.isalnum() else name


def select_list_as_set(text):
    """The text with the columns of its first SELECT line in sorted order
    (split at the commas outside parentheses)."""
    match = re.match(r"((?:PARAMETERS [^\r]*\r\n)?SELECT (?:DISTINCT |DISTINCTROW )?)([^\r]*)", text)
    if not match:
        return text
    columns, depth, start = [], 0, 0
    listed = match.group(2)
    for at, character in enumerate(listed):
        depth += {"(": 1, ")": -1}.get(character, 0)
        if character == "," and depth == 0:
            columns.append(listed[start:at].strip())
            start = at + 1
    columns.append(listed[start:].strip())
    return match.group(1) + ", ".join(sorted(columns)) + text[match.end():]


def derived_tables_bracketed(model, peer):
    """The model's text with each derived table of the ACE form
    "(SELECT ...)  AS alias" in the Jet form "[SELECT ...]. AS alias"."""
    out, end = [], 0
    for close in (m.start() for m in re.finditer(r"\)  AS ", model)):
        depth, open_at = 0, close
        while open_at >= end:
            depth += {")": 1, "(": -1}.get(model[open_at], 0)
            if depth == 0:
                break
            open_at -= 1
        if open_at < end:
            return model, peer
        out.append(model[end:open_at] + "[" + model[open_at + 1:close] + "]. AS ")
        end = close + len(")  AS ")
    return "".join(out) + model[end:], peer


def parameters_unbracketed(model, peer):
    line = re.compile(r"^PARAMETERS [^\r\n]*", re.M)
    strip = lambda text: line.sub(lambda m: m.group(0).replace("[", "").replace("]", ""), text)
    return strip(model), strip(peer)


KINDS = [
    Kind("password-opened",
         "Jackcess opens a file that has a database password without it; DAO refuses the open "
         "(3031)",
         matches=password_refused),
    Kind("primary-side-fk-index",
         "Jackcess lists the primary table's side of a relationship's foreign-key entry (.rB ...) "
         "as an index; DAO lists only the referencing side",
         matches=primary_side_foreign_key),
    Kind("odbc-link-definition",
         "an ODBC link's Fields and Indexes come from the copy of the remote definition kept in "
         "the file; Jackcess lists none for a link",
         matches=odbc_link_definition),
    Kind("unknown-type-byte",
         "a column type byte Jet does not define: DAO's Type is the byte, Jackcess shows its "
         "placeholder 0xFE/0xFF",
         matches=unknown_type_byte),
    Kind("version-history-hidden",
         "an append-only memo's history column (a complex column of Memo and Date/Time values) "
         "is the engine's own: DAO lists no field for it, Jackcess lists the column",
         matches=version_history_hidden),
    Kind("calculated-size",
         "a calculated field's Size is that of its result type; Jackcess gives the stored length, "
         "23 bytes more than the result's",
         matches=calculated_size),
    Kind("pass-through-no-records",
         "a pass-through query that returns no records (type row code 10, catalog type 144): "
         "Jackcess knows no such code and gives no text; the model reads it as DAO does",
         matches=pass_through_unread),
    Kind("unknown-complex-type",
         "a complex column whose type table holds no value of a type DAO names: the model answers "
         "the type byte 18, Jackcess UNSUPPORTED",
         matches=unknown_complex_type),
    Kind("sql-brackets",
         "Jackcess brackets every name holding a character outside ASCII letters and digits; "
         "Access only the names that need it (its brackets there tell nothing)",
         normalize=on_both(r"\[(\w+)\]", unbracketed_unless_ascii)),
    Kind("sql-insert-list",
         "Jackcess writes INSERT INTO t (a, b); Access INSERT INTO t ( a, b )",
         normalize=on_peer(r"^(INSERT INTO [^\r\n]*?) \(([^ \r\n][^\r\n]*?[^ \r\n])\)(?=\r\n)",
                           r"\1 ( \2 )", re.M)),
    Kind("sql-parameter-size",
         "Jackcess writes a parameter's Text(255); Access Text ( 255 )",
         normalize=on_peer(r"(?<=\w)\((\d+)\)(?=[,;])", r" ( \1 )")),
    Kind("sql-update-set",
         "Jackcess puts an update's SET on a line of its own; Access keeps UPDATE t SET ... on one "
         "line",
         normalize=on_peer(r"^(UPDATE [^\r\n]*)\r\nSET ", r"\1 SET ", re.M)),
    Kind("sql-parameter-brackets",
         "Jackcess leaves out the brackets of parameter names ([Forms]![Dialog]![Field], "
         "[Beginning Date]) in PARAMETERS",
         normalize=parameters_unbracketed),
    Kind("sql-top-dropped",
         "Jackcess can drop a query's TOP n",
         normalize=on_model(r"^(SELECT (?:DISTINCT |DISTINCTROW )?)TOP \d+(?: PERCENT)? ", r"\1",
                            re.M)),
    Kind("sql-delete-star",
         "a delete query stored with no columns: Access writes DELETE *, Jackcess DELETE and "
         "nothing",
         normalize=on_model(r"^DELETE \*(?=\r\n)", "DELETE ", re.M)),
    Kind("sql-union-blank-line",
         "Jackcess trims the blanks and line breaks around a union part; Access keeps them as the "
         "author left them before and after UNION",
         normalize=lambda model, peer: on_model(r"(?<=UNION ALL)(?:\r\n)+|(?<=UNION)(?:\r\n)+",
                                                "\r\n")(*on_both(r"[ \t]*(?:\r\n)+(?=UNION )",
                                                                  "\r\n")(model, peer))),
    Kind("sql-derived-table-form",
         "Jackcess writes every derived table [SELECT ...]. AS alias, as Jet 3 and 4 do; the ACE "
         "engine, the only one that opens an ACE file, writes (SELECT ...)  AS alias",
         normalize=derived_tables_bracketed),
    Kind("sql-reserved-word-name",
         "Jackcess leaves bare a name that is a reserved word of the engine's SQL; Access brackets "
         "it (AS [Year], AS [Transaction])",
         normalize=on_model(r"\[(Year|Month|Day|Transaction)\]", r"\1", re.I)),
    Kind("sql-column-order",
         "Jackcess writes a select's columns in the order their rows are stored; the model in the "
         "order of their Order counter, as Jet keeps them",
         normalize=lambda model, peer: (select_list_as_set(model), select_list_as_set(peer))),
    Kind("sql-stored-nul",
         "Jackcess keeps the NUL that ends the stored text of a data-definition or pass-through "
         "query; DAO's text ends before it",
         normalize=on_peer(r"\x00$", "")),
]

SQL_KINDS = [kind for kind in KINDS if kind.normalize]



def sql_kinds(model, peer):
    """The fewest SQL kinds whose normalisations, applied together, make the
    two texts equal; [] when none do."""
    for count in range(1, len(SQL_KINDS) + 1):
        for kinds in itertools.combinations(SQL_KINDS, count):
            m, p = model, peer
            for kind in kinds:
                m, p = kind.normalize(m, p)
            if m == p:
                return [kind.id for kind in kinds]
    return []


def classify(difference):
    """The ids of the kinds that explain the difference; [] for none."""
    if difference.what == "SQL":
        return sql_kinds(difference.model, difference.peer)
    return [kind.id for kind in KINDS if kind.matches and kind.matches(difference)][:1]
